// The per-light preparation of an occluder's two triangles.
#include "lighting/PreparedOccluder.h"

#include "geometry/Vertex.h"
#include "world/Tile.h"

namespace quarnel {

void PreparedOccluder::Triangle::prepare(const Vec& origin, const Vec& a, const Vec& b, const Vec& c) {
    Vec::difference(a, b, e1);
    Vec::difference(a, c, e2);
    Vec::difference(a, origin, toOrigin);
    // Needs toOrigin and e1 from above; swapping the operands would negate q, and with it both v
    // and t in hits().
    Vec::cross(toOrigin, e1, q);
    e2q = e2.dot(q);
}

void PreparedOccluder::prepare(const Vec& origin, const Tile& tile) {
    const Vertex* w = tile.vertices.data();
    first.prepare(origin, w[0], w[1], w[2]);
    // Continues round the quad in the same direction as the first, so the one-sided test treats
    // both halves alike.
    second.prepare(origin, w[2], w[3], w[0]);
}

} // namespace quarnel
