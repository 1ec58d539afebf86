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

// Each row's span as the plain walker sets it up, a lane a row: the attributes at its first
// pixel and where its pixels start in both buffers.
struct RowLanes {
    LaneAttributes at;              // at the next pixel of each row; 1, 0, 0 in rows with no span
    alignas(32) int counts[lanes];  // pixels of each row's span (0: none)
    float* depths[lanes];           // each row's first pixel in the depth buffer
    std::uint8_t* frames[lanes];    // and in the frame buffer
    int longest;                    // the most pixels of any row
};

// The span set-up of the first n rows of the batch, in lanes: the truncated edges, the attributes
// at the first pixel centre, the cut at the picture's left and right edges.
[[gnu::always_inline]] inline void setUpLanes(const SpanSource& src, const RasterTarget& target, const RowBatch& batch, int n,
                       RowLanes& rows) {
    const __m256 wStep = _mm256_set1_ps(src.wStep);
    const __m256 swStep = _mm256_set1_ps(src.swStep);
    const __m256 twStep = _mm256_set1_ps(src.twStep);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 zero = _mm256_setzero_ps();
    const __mmask8 used = firstLanes(n);
    const __m256 leftX = _mm256_load_ps(batch.leftX);
    const __m256 xl = truncate8(leftX);
    const __m256 xr = truncate8(_mm256_load_ps(batch.rightX));
    const __m256 q = _mm256_sub_ps(one, _mm256_sub_ps(leftX, xl));
    __m256 w = _mm256_add_ps(_mm256_load_ps(batch.attr[Corner::W]), _mm256_mul_ps(wStep, q));
    __m256 sw = _mm256_add_ps(_mm256_load_ps(batch.attr[Corner::SW]), _mm256_mul_ps(swStep, q));
    __m256 tw = _mm256_add_ps(_mm256_load_ps(batch.attr[Corner::TW]), _mm256_mul_ps(twStep, q));
    const __mmask8 cut = _mm256_cmp_ps_mask(xl, zero, _CMP_LT_OQ);
    const __m256 skipped = _mm256_sub_ps(zero, xl);
    w = _mm256_mask_add_ps(w, cut, w, _mm256_mul_ps(wStep, skipped));
    sw = _mm256_mask_add_ps(sw, cut, sw, _mm256_mul_ps(swStep, skipped));
    tw = _mm256_mask_add_ps(tw, cut, tw, _mm256_mul_ps(twStep, skipped));
    const __m256 from = _mm256_mask_mov_ps(xl, cut, zero);
    const __m256 columns = _mm256_set1_ps(static_cast<float>(target.width));
    const __m256 to = _mm256_mask_mov_ps(xr, _mm256_cmp_ps_mask(xr, columns, _CMP_GT_OQ), columns);
    const __mmask8 drawn =
        _mm256_mask_cmp_ps_mask(_mm256_mask_cmp_ps_mask(used, xl, xr, _CMP_LT_OQ), from, to, _CMP_LT_OQ);
    const __m256i firstColumn = _mm256_maskz_cvttps_epi32(drawn, from);
    alignas(32) int firsts[lanes];
    _mm256_store_si256(reinterpret_cast<__m256i*>(rows.counts),
                       _mm256_maskz_sub_epi32(drawn, _mm256_maskz_cvttps_epi32(drawn, to), firstColumn));
    _mm256_store_si256(reinterpret_cast<__m256i*>(firsts), firstColumn);
    rows.at.w = _mm256_mask_mov_ps(one, drawn, w);
    rows.at.sw = _mm256_mask_mov_ps(zero, drawn, sw);
    rows.at.tw = _mm256_mask_mov_ps(zero, drawn, tw);
    rows.longest = 0;
    for (int k = 0; k < lanes; ++k) {
        rows.longest = rows.counts[k] > rows.longest ? rows.counts[k] : rows.longest;
        const std::ptrdiff_t pixel =
            k < n ? static_cast<std::ptrdiff_t>(target.height - 1 - batch.y[k]) * target.width + firsts[k] : 0;
        rows.depths[k] = target.depthBuffer + pixel;
        rows.frames[k] = target.frameBuffer + RasterTarget::frameBytes * pixel;
    }
}

// The rows whose eight texels (written or not) all lie within one window of the surface from the
// lowest: 3-byte texels only.
template <int Bytes>
[[gnu::always_inline]] inline unsigned windowRows(const SpanSource& src, __m256i lowest, __m256i highest) {
    if constexpr (Bytes == 3) {
        // The last texel offset whose three bytes lie within a window starting at the lowest.
        const __m256i windowEnd = _mm256_set1_epi32(SpanSource::windowBytes - Bytes);
        return _mm256_cmple_epu32_mask(_mm256_sub_epi32(highest, lowest), windowEnd) &
               _mm256_cmple_epi32_mask(lowest, _mm256_set1_epi32(src.windowLast));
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
        write = _mm256_mask_cmp_ps_mask(valid, _mm256_maskz_loadu_ps(valid, depth), z, _CMP_GE_OQ);
    } else if constexpr (M == Mode::UnderClear) {
        const __m256i clearBits = _mm256_set1_epi32(static_cast<int>(RasterTriangle::clearBits));
        write = _mm256_mask_cmpeq_epi32_mask(valid, _mm256_maskz_loadu_epi32(valid, depth), clearBits);
    }
    if (write == 0) {
        return;
    }
    if constexpr (Bytes == 3) {
        if (byWindow) {
            const int base = *windowStart;
            const __m256i bytes = texelsByWindow(src.texels + base, _mm256_sub_epi32(offset, _mm256_set1_epi32(base)));
            if constexpr (M == Mode::Depth) {
                _mm256_mask_storeu_ps(depth, write, z);
            }
            storeBgr(out, write, bytes);
            return;
        }
    }
    // The last texel offset whose four bytes lie within the surface.
    const __m256i wideLast = _mm256_set1_epi32(src.wideLast * Bytes);
    if (_mm256_mask_cmpgt_epi32_mask(write, offset, wideLast) != 0) {
        pixelByPixel8<M>(src.texels, out, depth, left < lanes ? left : lanes, z, offset);
        return;
    }
    const __m256i texel = texelsByGather(src.texels, offset, write);
    if constexpr (M == Mode::Masked) {
        write = _mm256_mask_cmpeq_epi32_mask(write, _mm256_srli_epi32(texel, 24), _mm256_set1_epi32(1));
    }
    if constexpr (M == Mode::Depth || M == Mode::Masked) {
        _mm256_mask_storeu_ps(depth, write, z);
    }
    storeBgr(out, write, packBgr(texel));
}

struct WideSpans {
    // Returns whether a z equal to the clear value was computed, written or not (the caller then
    // redraws in the first order, which gives the same bytes whether or not it was).
    template <Mode M, int Bytes>
    static bool rows(const SpanSource& source, const RasterTarget& target, const RowBatch& batch, int n) {
        // In locals, which no store to the picture can change.
        const SpanSource src = source;
        RowLanes rows;
        setUpLanes(src, target, batch, n, rows);
        __m256 clearSeen = _mm256_setzero_ps();
        for (int i = 0; i < rows.longest; i += lanes) {
            __m256 z[lanes];
            __m256 offsets[lanes]; // of each pixel's texel in the surface's bytes
            __m256i lowest, highest;
            texelColumns8<M, Bytes, Bytes == 3>(src, rows.at, z, offsets, clearSeen, lowest, highest);
            const unsigned byWindow = windowRows<Bytes>(src, lowest, highest);
            alignas(32) int windowStart[lanes];
            _mm256_store_si256(reinterpret_cast<__m256i*>(windowStart), lowest);
            // From a vector per pixel (a lane per row) to a vector per row (a lane per pixel).
            transpose8(z);
            transpose8(offsets);
            for (int k = 0; k < lanes; ++k) {
                const int left = rows.counts[k] - i;
                if (left > 0) {
                    writeRow<M, Bytes>(src, rows.frames[k] + RasterTarget::frameBytes * i, rows.depths[k] + i, left,
                                       z[k], _mm256_castps_si256(offsets[k]), (byWindow >> k & 1u) != 0,
                                       windowStart + k);
                }
            }
        }
        return _mm256_movemask_ps(clearSeen) != 0;
    }
};

} // namespace

extern const SpanTable wideSpans = SpanTable::of<WideSpans>();

} // namespace quarnel
#endif
