// The three-component float vector used for positions, directions, displacements and angles,
// with the exact float arithmetic the whole engine relies on, and the degree conversion.
#pragma once

#include <cmath>

namespace quarnel {

// Degrees to radians with the engine's own factor (180 degrees give 3.141592f, not the float of pi).
inline float degToRad(float degrees) {
    return degrees * 0.017453289f;
}

class Vec {
public:
    constexpr Vec() = default;
    constexpr Vec(float x, float y, float z) : x(x), y(y), z(z) {}

    void set(float newX, float newY, float newZ) {
        x = newX;
        y = newY;
        z = newZ;
    }
    void setZero() { set(0.0f, 0.0f, 0.0f); }
    // Copies the position only; a Vertex source keeps its own u, v.
    void assign(const Vec& source) { set(source.x, source.y, source.z); }

    Vec& add(const Vec& other) {
        x += other.x;
        y += other.y;
        z += other.z;
        return *this;
    }
    Vec& subtract(const Vec& other) {
        x -= other.x;
        y -= other.y;
        z -= other.z;
        return *this;
    }
    // out = b - a (note the order); out must not be a or b.
    static void difference(const Vec& a, const Vec& b, Vec& out) {
        out.x = b.x - a.x;
        out.y = b.y - a.y;
        out.z = b.z - a.z;
    }
    Vec& scale(float factor) {
        x *= factor;
        y *= factor;
        z *= factor;
        return *this;
    }
    // Summed z first, then y, then x: callers' results depend on this order.
    float dot(const Vec& other) const { return z * other.z + y * other.y + x * other.x; }
    // out = a x b; out must not be a or b.
    static void cross(const Vec& a, const Vec& b, Vec& out) {
        out.x = a.y * b.z - a.z * b.y;
        out.y = a.z * b.x - a.x * b.z;
        out.z = a.x * b.y - a.y * b.x;
    }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    // Scales to unit length; a zero vector stays zero (degenerate planes rely on that).
    void normalize() {
        float len = length();
        if (len == 0.0f) {
            return;
        }
        scale(1.0f / len);
    }
    // Flips the sign bits, so 0 becomes -0.
    Vec& negate() {
        x = -x;
        y = -y;
        z = -z;
        return *this;
    }

    // Rotation about the x axis (y towards z); the same as Matrix::rotationX applied to a point.
    void rotateX(float angle);
    // Rotation about the y axis (z towards x); the same as Matrix::rotationY applied to a point.
    void rotateY(float angle);
    // The camera's yaw of the x-z part in [0, 2pi): (0,0,1) is 0, growing from +z towards -x.
    float headingAngle() const;
    // asin of y moved into [0, 2pi); the camera expects a unit vector.
    float pitchAngle() const;

    float x = 0.0f;
    float y = 0.0f; // vertical in world space
    float z = 0.0f; // depth in view space
};

} // namespace quarnel
