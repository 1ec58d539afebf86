// Per axis the plane through (position on the axis, u, v) of the three points: its normal gives the
// rates of change of that coordinate along u and along v.
#include "geometry/TextureAxes.h"

namespace quarnel {

TextureAxes TextureAxes::fromPoints(const Vec (&points)[3], const float (&u)[3], const float (&v)[3]) {
    const float positions[3][3] = {{points[0].x, points[1].x, points[2].x},
                                   {points[0].y, points[1].y, points[2].y},
                                   {points[0].z, points[1].z, points[2].z}};
    float rateU[3] = {0.0f, 0.0f, 0.0f};
    float rateV[3] = {0.0f, 0.0f, 0.0f};
    for (int axis = 0; axis < 3; ++axis) {
        const float* a = positions[axis];
        const Vec f(a[1] - a[0], u[1] - u[0], v[1] - v[0]);
        const Vec g(a[2] - a[0], u[2] - u[0], v[2] - v[0]);
        Vec n;
        Vec::cross(f, g, n);
        if (n.x != 0.0f) {
            rateU[axis] = -n.y / n.x;
            rateV[axis] = -n.z / n.x;
        }
    }
    return {Vec(rateU[0], rateU[1], rateU[2]), Vec(rateV[0], rateV[1], rateV[2])};
}

} // namespace quarnel
