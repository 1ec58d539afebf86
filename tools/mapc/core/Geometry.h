// Plain double-precision vectors for building level geometry: the compiler keeps every coordinate
// in double, as the level file stores it.
#pragma once

#include <cmath>

namespace quarnel::mapc {

constexpr double Pi = 3.14159265358979323846;

// A point or direction in the horizontal plane: x and z of the world.
struct V2 {
    double x = 0.0;
    double z = 0.0;
};

inline V2 operator+(V2 a, V2 b) {
    return {a.x + b.x, a.z + b.z};
}
inline V2 operator-(V2 a, V2 b) {
    return {a.x - b.x, a.z - b.z};
}
inline V2 operator*(V2 a, double k) {
    return {a.x * k, a.z * k};
}
inline double dot(V2 a, V2 b) {
    return a.x * b.x + a.z * b.z;
}
// z of the 3D cross product of (a.x, 0, a.z) and (b.x, 0, b.z) taken in the x-z plane: positive
// when b turns counter-clockwise from a with x to the right and z up the page.
inline double cross(V2 a, V2 b) {
    return a.x * b.z - a.z * b.x;
}
inline double length(V2 a) {
    return std::sqrt(dot(a, a));
}

struct V3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

inline V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 operator*(V3 a, double k) {
    return {a.x * k, a.y * k, a.z * k};
}
inline V3 operator-(V3 a) {
    return {-a.x, -a.y, -a.z};
}
inline double dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(V3 a) {
    return std::sqrt(dot(a, a));
}
inline V3 normalized(V3 a) {
    const double l = length(a);
    return l > 0.0 ? a * (1.0 / l) : a;
}

} // namespace quarnel::mapc
