// Small colour and shading helpers the texture and sprite generators paint with.
#pragma once

#include "mapc/pictures/GeneratorParams.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quarnel::mapc {

inline Colour mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
inline Colour scaled(Colour a, double k) {
    return {a.r * k, a.g * k, a.b * k};
}
inline double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}
// A channel value rounded and clamped to 0 to 255.
inline std::uint8_t byte(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0l, 255l));
}
// v folded into [0, period).
inline double wrap(double v, double period) {
    const double m = std::fmod(v, period);
    return m < 0.0 ? m + period : m;
}
// A light falling from the top left: the shading of a bevelled edge at distances from the four
// sides of a shape (left, right, top, bottom), each ramping over `width` texels.
inline double bevel(double left, double right, double top, double bottom, double width) {
    if (width <= 0.0) {
        return 1.0;
    }
    auto ramp = [width](double d) { return 1.0 - smoothstep(0.0, width, d); };
    return 1.0 + 0.16 * ramp(top) + 0.08 * ramp(left) - 0.22 * ramp(bottom) - 0.12 * ramp(right);
}

} // namespace quarnel::mapc
