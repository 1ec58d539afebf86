// Plane construction from three points.
#include "geometry/Plane.h"

namespace quarnel {

void Plane::fromPoints(const Vec& a, const Vec& b, const Vec& c) {
    Vec e1;
    Vec e2;
    Vec::difference(a, b, e1);
    Vec::difference(a, c, e2);
    Vec::cross(e1, e2, normal);
    normal.normalize();
    d = -a.dot(normal);
}

} // namespace quarnel
