// The SSE2 span kernel (x86-64): four pixels of a row at a time share one divide, multiply,
// clamp, truncation and depth test, each lane giving the plain loop's value; the rest of a span
// one pixel at a time.
#include "raster/SpanPixel.h"
#include "raster/SpanSimd.h"
#include "raster/Spans.h"

#if defined(__SSE2__)
#include <xmmintrin.h>

namespace quarnel {
namespace {

struct Sse2Spans {
    // One span: w, s * w and t * w are stepped one pixel after the other exactly as the plain loop
    // steps them, four pixels then sharing the vector steps (no fused operations).
    template <Mode M, int Bytes>
    [[gnu::always_inline]] static bool span(const SpanSource& src, const RasterTarget& target, const RowSpan& row) {
        constexpr int frameBytes = RasterTarget::frameBytes;
        std::uint8_t* out = target.frameBuffer + frameBytes * row.pixel;
        float* depth = target.depthBuffer + row.pixel;
        const int count = row.count;
        int wroteClear = 0;
        int i = 0;
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 lastColumn = _mm_set1_ps(src.lastColumn);
        const __m128 lastRow = _mm_set1_ps(src.lastRow);
        const __m128 clear = _mm_set1_ps(RasterTriangle::clearDepth);
        const __m128i shift = _mm_cvtsi32_si128(src.widthShift);
        const __m128i wideLast = _mm_set1_epi32(src.wideLast);
        // w, s * w and t * w side by side in one register: one addition steps all three a pixel
        // on, each lane exactly as its own scalar addition would.
        const __m128 step = _mm_setr_ps(src.wStep, src.swStep, src.twStep, 0.0f);
        __m128 next = _mm_setr_ps(row.w, row.sw, row.tw, 0.0f);
        for (; i + 4 <= count; i += 4) {
            __m128 ws = next;
            __m128 sws = _mm_add_ps(ws, step);
            __m128 tws = _mm_add_ps(sws, step);
            __m128 fourth = _mm_add_ps(tws, step);
            next = _mm_add_ps(fourth, step);
            // From a register per pixel to a register per value: w, s * w, t * w of the four pixels.
            _MM_TRANSPOSE4_PS(ws, sws, tws, fourth);
            if constexpr (M == Mode::UnderClear) {
                // The sky under the tiles: four covered pixels need no texel at all.
                if (clearLanes4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + i))) == 0) {
                    continue;
                }
            }
            const __m128 z = _mm_div_ps(one, ws);
            const __m128i index = texelIndex4(z, sws, tws, lastColumn, lastRow, shift);
            alignas(16) int texelIndex[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(texelIndex), index);
            int lanes = 0xF;
            const __m128 stored = _mm_loadu_ps(depth + i);
            if constexpr (M == Mode::UnderClear) {
                lanes = clearLanes4(_mm_castps_si128(stored));
            } else if constexpr (M == Mode::Depth || M == Mode::Masked) {
                const __m128 pass = _mm_cmpge_ps(stored, z);
                lanes = _mm_movemask_ps(pass);
                if constexpr (M == Mode::Depth) {
                    if (lanes == 0) {
                        continue;
                    }
                    _mm_storeu_ps(depth + i, lanes == 0xF ? z : select4(pass, z, stored));
                    wroteClear |= _mm_movemask_ps(_mm_and_ps(pass, _mm_cmpeq_ps(z, clear)));
                }
            }
            alignas(16) float zv[4];
            if constexpr (M == Mode::Masked) {
                _mm_store_ps(zv, z);
            }
            wroteClear |= writeFour<M, Bytes>(src, out + frameBytes * i, depth + i, lanes,
                                              M != Mode::Masked && allAtMost4(index, wideLast), texelIndex, zv);
        }
        alignas(16) float carried[4];
        _mm_store_ps(carried, next);
        return scalarPixels<M, Bytes>(src, target, row, i, carried[0], carried[1], carried[2]) || wroteClear != 0;
    }

    template <Mode M, int Bytes>
    static bool rows(const SpanSource& source, const RasterTarget& picture, const RowBatch& batch, int count) {
        return spansRowByRow<Sse2Spans, M, Bytes>(source, picture, batch, count);
    }
};

} // namespace

extern const SpanTable sse2Spans = SpanTable::of<Sse2Spans>();

} // namespace quarnel
#endif
