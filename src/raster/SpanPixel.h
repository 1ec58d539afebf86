// The span kernels' plain arithmetic: a row's span set-up from its edges, the texel a pixel lands
// on, a pixel's test and copy, and the one-pixel-at-a-time loop. Every kernel's lanes give exactly
// these values.
//
// The kernels' files are compiled for different instruction sets, so everything here has internal
// linkage: each file gets its own copy, and none compiled for a larger set can stand in for
// another's.
#pragma once

#include "raster/Corner.h"
#include "raster/RasterTarget.h"
#include "raster/RasterTriangle.h"
#include "raster/Spans.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quarnel {
namespace {

using Mode = RasterTriangle::Mode;

// The texel column s and row t land on, both clamped to the surface (NaN to 0), as the texture
// mapper clamps them.
template <int Bytes> inline const std::uint8_t* texelAt(const SpanSource& src, float s, float t) {
    s = s > 0.0f ? s : 0.0f;
    s = s < src.lastColumn ? s : src.lastColumn;
    t = t > 0.0f ? t : 0.0f;
    t = t < src.lastRow ? t : src.lastRow;
    const int index = (static_cast<int>(t) << src.widthShift) + static_cast<int>(s);
    return src.texels + static_cast<std::ptrdiff_t>(Bytes) * index;
}

inline void copyTexel(std::uint8_t* out, const std::uint8_t* texel) {
    out[0] = texel[0];
    out[1] = texel[1];
    out[2] = texel[2];
}

inline bool depthIsClear(const float* depth) {
    std::uint32_t bits;
    std::memcpy(&bits, depth, sizeof bits);
    return bits == RasterTriangle::clearBits;
}

// One pixel from its z and the texel it lands on: the mode's test and copy. Returns whether a
// depth equal to the clear value was written.
template <Mode M> inline bool putPixel(std::uint8_t* out, float* depth, float z, const std::uint8_t* texel) {
    if constexpr (M == Mode::Copy) {
        copyTexel(out, texel);
    } else if constexpr (M == Mode::UnderClear) {
        if (depthIsClear(depth)) {
            copyTexel(out, texel);
        }
    } else if constexpr (M == Mode::Depth) {
        if (*depth >= z) {
            *depth = z;
            copyTexel(out, texel);
            return z == RasterTriangle::clearDepth;
        }
    } else {
        if (*depth >= z && texel[3] == 1) {
            *depth = z;
            copyTexel(out, texel);
            return z == RasterTriangle::clearDepth;
        }
    }
    return false;
}

// One span of a row: `count` pixels from `pixel` (an index into the picture) on, with w, s * w
// and t * w at its first pixel's centre.
struct RowSpan {
    std::ptrdiff_t pixel;
    int count;
    float w, sw, tw;
};

// Row k of the batch as the texture mapper sets its span up: the truncated edges, the attributes
// at the first pixel centre, the part outside the picture cut off. False when nothing is left.
inline bool rowSpan(const SpanSource& src, const RasterTarget& target, const RowBatch& batch, int k,
                    RowSpan& span) {
    const float leftX = batch.leftX[k];
    const float xl = std::trunc(leftX);
    const float xr = std::trunc(batch.rightX[k]);
    if (!(xl < xr)) {
        return false;
    }
    const float q = 1.0f - (leftX - xl);
    span.w = batch.attr[Corner::W][k] + src.wStep * q;
    span.sw = batch.attr[Corner::SW][k] + src.swStep * q;
    span.tw = batch.attr[Corner::TW][k] + src.twStep * q;
    float from = xl;
    float to = xr;
    if (from < 0.0f) {
        span.w += src.wStep * -from;
        span.sw += src.swStep * -from;
        span.tw += src.twStep * -from;
        from = 0.0f;
    }
    const float pictureColumns = static_cast<float>(target.width);
    if (to > pictureColumns) {
        to = pictureColumns;
    }
    if (!(from < to)) {
        return false;
    }
    const int first = static_cast<int>(from);
    span.pixel = static_cast<std::ptrdiff_t>(target.height - 1 - batch.y[k]) * target.width + first;
    span.count = static_cast<int>(to) - first;
    return true;
}

// Pixels `from` .. count - 1 of the span one at a time, w, s * w and t * w at pixel `from` given:
// z = 1 / w, the texel, the mode's test and copy, then each attribute stepped by its gradient.
// Returns whether a depth equal to the clear value was written.
template <Mode M, int Bytes>
inline bool scalarPixels(const SpanSource& src, const RasterTarget& target, const RowSpan& span, int from,
                         float w, float sw, float tw) {
    std::uint8_t* out = target.frameBuffer + RasterTarget::frameBytes * span.pixel;
    float* depth = target.depthBuffer + span.pixel;
    bool wroteClear = false;
    for (int i = from; i < span.count; ++i) {
        const float z = 1.0f / w;
        wroteClear |= putPixel<M>(out + RasterTarget::frameBytes * i, depth + i, z,
                                  texelAt<Bytes>(src, z * sw, z * tw));
        w += src.wStep;
        sw += src.swStep;
        tw += src.twStep;
    }
    return wroteClear;
}

// Four whole 3-byte pixels from four texels each read as four bytes, stored in two writes.
inline void storeFourTexels(std::uint8_t* out, const std::uint8_t* texels, int bytes, const int (&index)[4]) {
    std::uint32_t texel[4];
    // Written out, so that no compiler keeps them in a loop through memory.
    std::memcpy(&texel[0], texels + static_cast<std::ptrdiff_t>(bytes) * index[0], 4);
    std::memcpy(&texel[1], texels + static_cast<std::ptrdiff_t>(bytes) * index[1], 4);
    std::memcpy(&texel[2], texels + static_cast<std::ptrdiff_t>(bytes) * index[2], 4);
    std::memcpy(&texel[3], texels + static_cast<std::ptrdiff_t>(bytes) * index[3], 4);
    const std::uint64_t low = (texel[0] & 0xFFFFFFu) | static_cast<std::uint64_t>(texel[1] & 0xFFFFFFu) << 24 |
                              static_cast<std::uint64_t>(texel[2]) << 48;
    const std::uint32_t high = (texel[2] >> 16 & 0xFFu) | texel[3] << 8;
    std::memcpy(out, &low, sizeof low);
    std::memcpy(out + 8, &high, sizeof high);
}

// Four pixels of a span at `out` and `depth` whose lanes (bit k for pixel k) passed the mode's
// test, with their texel indices: Masked takes the texel test and writes depth and pixel (z its
// four depths); the others copy the texels, four whole 3-byte pixels in two writes where all four
// passed and `whole` (every texel's four bytes lie within the surface). Returns whether a depth
// equal to the clear value was written.
template <Mode M, int Bytes>
inline bool writeFour(const SpanSource& src, std::uint8_t* out, float* depth, int lanes, bool whole,
                      const int (&index)[4], const float (&z)[4]) {
    constexpr int frameBytes = RasterTarget::frameBytes;
    bool wroteClear = false;
    if constexpr (M == Mode::Masked) {
        for (int k = 0; k < 4; ++k) {
            if ((lanes >> k & 1) != 0) {
                const std::uint8_t* texel = src.texels + static_cast<std::ptrdiff_t>(Bytes) * index[k];
                if (texel[3] == 1) {
                    depth[k] = z[k];
                    wroteClear |= z[k] == RasterTriangle::clearDepth;
                    copyTexel(out + frameBytes * k, texel);
                }
            }
        }
    } else if (lanes == 0xF && whole) {
        storeFourTexels(out, src.texels, Bytes, index);
    } else {
        for (int k = 0; k < 4; ++k) {
            if ((lanes >> k & 1) != 0) {
                copyTexel(out + frameBytes * k, src.texels + static_cast<std::ptrdiff_t>(Bytes) * index[k]);
            }
        }
    }
    return wroteClear;
}

// The rows of the batch, each row's span drawn by span(rowSpan); returns whether any of them
// wrote a depth equal to the clear value.
template <typename Span>
[[gnu::always_inline]] inline bool eachRowSpan(const SpanSource& src, const RasterTarget& target,
                                               const RowBatch& batch, int count, Span span) {
    bool wroteClear = false;
    for (int k = 0; k < count; ++k) {
        RowSpan row;
        if (rowSpan(src, target, batch, k, row)) {
            wroteClear |= span(row);
        }
    }
    return wroteClear;
}

// The rows of the batch for a kernel that draws a row at a time: each row's span by
// Kernel::span<M, Bytes>(source, target, rowSpan), the source and target copied into locals that no
// store to the picture can change.
template <typename Kernel, Mode M, int Bytes>
inline bool spansRowByRow(const SpanSource& source, const RasterTarget& picture, const RowBatch& batch, int count) {
    const SpanSource src = source;
    const RasterTarget target = picture;
    return eachRowSpan(src, target, batch, count,
                       [&](const RowSpan& row) { return Kernel::template span<M, Bytes>(src, target, row); });
}

} // namespace
} // namespace quarnel
