// The trigonometric operations of Vec: sine, cosine and their inverses run in double and are
// rounded back to float before any further use.
#include "geometry/Vec.h"

#include "base/PortableMath.h"

namespace quarnel {

namespace {

float sinOf(float angle) {
    return static_cast<float>(PortableMath::sin(static_cast<double>(angle)));
}
float cosOf(float angle) {
    return static_cast<float>(PortableMath::cos(static_cast<double>(angle)));
}

} // namespace

void Vec::rotateX(float angle) {
    float s = sinOf(angle);
    float c = cosOf(angle);
    float newY = y * c - z * s;
    float newZ = y * s + z * c;
    y = newY;
    z = newZ;
}

void Vec::rotateY(float angle) {
    float s = sinOf(angle);
    float c = cosOf(angle);
    float newX = x * c + z * s;
    float newZ = z * c - x * s;
    x = newX;
    z = newZ;
}

float Vec::headingAngle() const {
    if (x == 0.0f) {
        return z < 0.0f ? 3.141592f : 0.0f;
    }
    if (z == 0.0f) {
        return x < 0.0f ? 1.570796f : 4.712388f;
    }
    float t = static_cast<float>(PortableMath::atan(static_cast<double>(z / x)));
    return x > 0.0f ? t + 4.712388f : t + 1.570796f;
}

float Vec::pitchAngle() const {
    float p = static_cast<float>(PortableMath::asin(static_cast<double>(y)));
    if (p < 0.0f) {
        p = p + 6.283184f;
    }
    return p;
}

} // namespace quarnel
