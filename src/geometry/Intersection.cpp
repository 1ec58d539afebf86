// The one-sided ray/triangle test and the segment/quad test built on it.
#include "geometry/Intersection.h"

#include <cmath>

namespace quarnel {

bool rayTriangle(const Vec& origin, const Vec& direction, const Vec& a, const Vec& b, const Vec& c,
                 float& t) {
    Vec e1;
    Vec e2;
    Vec::difference(a, b, e1);
    Vec::difference(a, c, e2);
    Vec p;
    Vec::cross(direction, e2, p);
    float det = e1.dot(p);
    // A ray parallel to the triangle, or a triangle without area, gives a determinant near zero;
    // leaving here keeps 1 / det finite.
    if (det > -0.0001f && det < 0.0001f) {
        return false;
    }
    Vec toOrigin;
    Vec::difference(a, origin, toOrigin);
    float u = toOrigin.dot(p);
    // u and v are still scaled by det, so the limit is det, not 1. With a negative det no u passes
    // both comparisons, which makes the test one-sided.
    if (u < 0.0f || u > det) {
        return false;
    }
    Vec q;
    Vec::cross(toOrigin, e1, q);
    float v = direction.dot(q);
    if (v < 0.0f || u + v > det) {
        return false;
    }
    t = e2.dot(q) * (1.0f / det);
    return true;
}

bool segmentHitsQuad(const Vertex* quad, const Vec& p0, const Vec& p1) {
    Vec direction;
    Vec::difference(p0, p1, direction);
    // Taken before normalize, since t below is a distance along the unit direction.
    float dist = direction.length();
    direction.normalize();

    float t = 0.0f;
    bool hit = rayTriangle(p0, direction, quad[0], quad[1], quad[2], t);
    if (!hit) {
        hit = rayTriangle(p0, direction, quad[2], quad[3], quad[0], t);
    }
    if (hit && std::fabs(t) > std::fabs(dist)) {
        return false;
    }
    return hit;
}

} // namespace quarnel
