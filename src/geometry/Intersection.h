// Segment and ray tests against quads and triangles, used by camera collision, door triggers and
// light-map shadows. Both tests are one-sided: only a ray from a polygon's behind side to its
// front side (along the normal of its plane from vertices 0, 2, 1) can hit it.
#pragma once

#include "geometry/Vec.h"
#include "geometry/Vertex.h"

namespace quarnel {

// Whether the ray origin + t * direction meets triangle a, b, c with a positive determinant; on a
// hit t is the ray parameter (in units of direction's length), otherwise t is untouched.
bool rayTriangle(const Vec& origin, const Vec& direction, const Vec& a, const Vec& b, const Vec& c, float& t);

// Whether the segment p0 -> p1 passes through quad[0..3] from its behind side. A triangle tile
// passes its closing copy as quad[3]. A hit up to the segment's length behind p0 also counts.
bool segmentHitsQuad(const Vertex* quad, const Vec& p0, const Vec& p1);

} // namespace quarnel
