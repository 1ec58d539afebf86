// The picture the raster draws into: the frame buffer's pixel layout, the depth buffer beside it,
// and the span kernel that writes a triangle's rows.
#pragma once

#include "raster/SpanKernel.h"

#include <cstdint>

namespace quarnel {

struct RasterTarget {
    static constexpr int frameBytes = 3; // of a frame buffer pixel: blue, green, red

    std::uint8_t* frameBuffer = nullptr; // width x height pixels of frameBytes; rows top first
    float* depthBuffer = nullptr;        // width x height entries in the same order
    int width = 0;
    int height = 0;
    SpanKernel kernel = SpanKernel::Scalar; // every kernel writes the same bytes
};

} // namespace quarnel
