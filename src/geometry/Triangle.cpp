// Filling a triangle for the texture mapper from the tile's fan triangulation.
#include "geometry/Triangle.h"

namespace quarnel {

void Triangle::setup(int newColorKey, const Vec& a, const Vec& b, const Vec& c) {
    colorKey = newColorKey;
    corners[0].assign(a);
    corners[1].assign(b);
    corners[2].assign(c);
}

} // namespace quarnel
