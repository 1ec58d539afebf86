// A triangle corner as the texture mappers project it, and the order of the attributes that
// corners, edges and spans interpolate.
#pragma once

#include <array>

namespace quarnel {

struct Corner {
    // Attribute order in every attribute array of the mappers.
    static constexpr int W = 0;  // 1 / z
    static constexpr int SW = 1; // texel column times w
    static constexpr int TW = 2; // texel row times w

    float x = 0.0f, y = 0.0f; // picture position, shifted by half a pixel
    float z = 0.0f;
    std::array<float, 3> attr{}; // w, s * w, t * w
};

} // namespace quarnel
