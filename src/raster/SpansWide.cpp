// The wide span kernel (x86-64 with AVX-512 and its byte permutes): the rows of a batch at once, a
// vector lane for each row, eight pixels of every row a step. Every lane steps its row's w, s * w
// and t * w one pixel after the other exactly as the plain loop does, so the rows' dependent
// additions run side by side; eight pixels of each row then take their z and texel offset from a
// transpose, and their depth test, texel fetch and stores under a lane mask, so that no pixel
// outside a span is read or written. Each lane gives the plain loop's value (no fused operations).
#include "raster/SpanPixel.h"
#include "raster/SpanSimd.h"
#include "raster/Spans.h"

#if defined(QUARNEL_SIMD_WIDE)

namespace quarnel {
namespace {

constexpr int lanes = lanes8;

// The rows whose eight texels (written or not) all lie within one window of the surface from the
// lowest: 3-byte texels only.
template <int Bytes>
[[gnu::always_inline]] inline unsigned windowRows(const SpanSource& src, __m256i lowest, __m256i highest) {
    if constexpr (Bytes == 3) {
        // The last texel offset whose three bytes lie within a window starting at the lowest.
        return rowsWithin(lowest, highest, broadcast8(SpanSource::windowBytes - Bytes), broadcast8(src.windowLast));
    }
    return 0;
}

// The valid pixels of one row's eight: the mode's test, then the texels by window, one by one
// when a gather would read past the surface, or by gather.
template <Mode M, int Bytes>
[[gnu::always_inline]] inline void writeRow(const SpanSource& src, std::uint8_t* out, float* depth, int left,
                                            __m256 z, __m256i offset, bool byWindow, const int* windowStart) {
    const __mmask8 valid = firstLanes(left < lanes ? left : lanes);
    __mmask8 write = valid;
    if constexpr (M == Mode::Depth || M == Mode::Masked) {
        write = depthPassesAmong(valid, depth, z);
    } else if constexpr (M == Mode::UnderClear) {
        write = clearAmong(valid, depth);
    }
    if (write == 0) {
        return;
    }
    if constexpr (Bytes == 3) {
        if (byWindow) {
            const __m256i bytes = texelsByWindow(src.texels, *windowStart, offset);
            if constexpr (M == Mode::Depth) {
                storeDepthsAmong(depth, write, z);
            }
            storeBgr(out, write, bytes);
            return;
        }
    }
    // The last texel offset whose four bytes lie within the surface.
    if (anyAbove(write, offset, broadcast8(src.wideLast * Bytes))) {
        pixelByPixel8<M>(src.texels, out, depth, left < lanes ? left : lanes, z, offset);
        return;
    }
    const __m256i texel = texelsByGather(src.texels, offset, write);
    if constexpr (M == Mode::Masked) {
        write = opaqueAmong(write, texel);
    }
    if constexpr (M == Mode::Depth || M == Mode::Masked) {
        storeDepthsAmong(depth, write, z);
    }
    storeBgr(out, write, packBgr(texel));
}

struct WideSpans {
    template <Mode M, int Bytes>
    static bool rows(const SpanSource& source, const RasterTarget& target, const RowBatch& batch, int n) {
        // In locals, which no store to the picture can change.
        const SpanSource src = source;
        unsigned byWindow = 0;
        alignas(32) int windowStart[lanes];
        return eightLaneRows<M, Bytes, Bytes == 3, false>(
            src, target, batch, n,
            [&](__m256i lowest, __m256i highest) QUARNEL_INLINED {
                byWindow = windowRows<Bytes>(src, lowest, highest);
                storeLanes8(windowStart, lowest);
            },
            [&](int k, std::uint8_t* out, float* depth, int left, __m256 z, __m256i offset) QUARNEL_INLINED {
                writeRow<M, Bytes>(src, out, depth, left, z, offset, (byWindow >> k & 1u) != 0, windowStart + k);
            });
    }
};

} // namespace

extern const SpanTable wideSpans = SpanTable::of<WideSpans>();

} // namespace quarnel
#endif
