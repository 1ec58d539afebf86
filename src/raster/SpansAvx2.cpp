// The AVX2 span kernel (x86-64 without AVX-512): the rows of a batch at once, a vector lane for each
// row, eight pixels of every row a step, as the wide kernel does with AVX-512. Each lane steps its
// row's w, s * w and t * w one pixel after the other exactly as the plain loop does, so the rows'
// dependent additions run side by side instead of one after another along a row. Without mask
// registers, byte stores and byte permutes, eight pixels of a row take their depth test from a
// masked load, their texels from a gather, and their frame bytes from one 24-byte store, blended
// with the bytes already there where some pixels fail; a row's last pixels, fewer than eight, go
// one at a time. Each lane gives the plain loop's value (no fused operations).
#include "raster/SpanPixel.h"
#include "raster/SpanSimd.h"
#include "raster/Spans.h"

#if defined(__AVX2__)

namespace quarnel {
namespace {

constexpr int lanes = lanes8;

// Each row's span as the plain walker sets it up, a lane a row.
struct RowLanes {
    LaneAttributes at;             // at the next pixel of each row; 1, 0, 0 in rows with no span
    alignas(32) int counts[lanes]; // pixels of each row's span (0: none)
    float* depths[lanes];          // each row's first pixel in the depth buffer
    std::uint8_t* frames[lanes];   // and in the frame buffer
    int longest;                   // the most pixels of any row
};

// The span set-up of the first n rows of the batch, in lanes: the truncated edges, the attributes
// at the first pixel centre, the cut at the picture's left and right edges.
[[gnu::always_inline]] inline void setUpLanes(const SpanSource& src, const RasterTarget& target, const RowBatch& batch,
                                              int n, RowLanes& rows) {
    const __m256 wStep = _mm256_set1_ps(src.wStep);
    const __m256 swStep = _mm256_set1_ps(src.swStep);
    const __m256 twStep = _mm256_set1_ps(src.twStep);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 used = _mm256_castsi256_ps(firstLanes8(n));
    const __m256 leftX = _mm256_load_ps(batch.leftX);
    const __m256 xl = truncate8(leftX);
    const __m256 xr = truncate8(_mm256_load_ps(batch.rightX));
    const __m256 q = _mm256_sub_ps(one, _mm256_sub_ps(leftX, xl));
    __m256 w = _mm256_add_ps(_mm256_load_ps(batch.attr[Corner::W]), _mm256_mul_ps(wStep, q));
    __m256 sw = _mm256_add_ps(_mm256_load_ps(batch.attr[Corner::SW]), _mm256_mul_ps(swStep, q));
    __m256 tw = _mm256_add_ps(_mm256_load_ps(batch.attr[Corner::TW]), _mm256_mul_ps(twStep, q));
    const __m256 cut = _mm256_cmp_ps(xl, zero, _CMP_LT_OQ);
    const __m256 skipped = _mm256_sub_ps(zero, xl);
    w = _mm256_blendv_ps(w, _mm256_add_ps(w, _mm256_mul_ps(wStep, skipped)), cut);
    sw = _mm256_blendv_ps(sw, _mm256_add_ps(sw, _mm256_mul_ps(swStep, skipped)), cut);
    tw = _mm256_blendv_ps(tw, _mm256_add_ps(tw, _mm256_mul_ps(twStep, skipped)), cut);
    const __m256 from = _mm256_blendv_ps(xl, zero, cut);
    const __m256 columns = _mm256_set1_ps(static_cast<float>(target.width));
    const __m256 to = _mm256_blendv_ps(xr, columns, _mm256_cmp_ps(xr, columns, _CMP_GT_OQ));
    const __m256 drawn = _mm256_and_ps(_mm256_and_ps(used, _mm256_cmp_ps(xl, xr, _CMP_LT_OQ)),
                                       _mm256_cmp_ps(from, to, _CMP_LT_OQ));
    const __m256i drawnBits = _mm256_castps_si256(drawn);
    const __m256i firstColumn = _mm256_and_si256(drawnBits, _mm256_cvttps_epi32(from));
    const __m256i lastColumn = _mm256_and_si256(drawnBits, _mm256_cvttps_epi32(to));
    alignas(32) int firsts[lanes];
    _mm256_store_si256(reinterpret_cast<__m256i*>(rows.counts), _mm256_sub_epi32(lastColumn, firstColumn));
    _mm256_store_si256(reinterpret_cast<__m256i*>(firsts), firstColumn);
    rows.at.w = _mm256_blendv_ps(one, w, drawn);
    rows.at.sw = _mm256_and_ps(drawn, sw);
    rows.at.tw = _mm256_and_ps(drawn, tw);
    rows.longest = 0;
    for (int k = 0; k < lanes; ++k) {
        rows.longest = rows.counts[k] > rows.longest ? rows.counts[k] : rows.longest;
        const std::ptrdiff_t pixel =
            k < n ? static_cast<std::ptrdiff_t>(target.height - 1 - batch.y[k]) * target.width + firsts[k] : 0;
        rows.depths[k] = target.depthBuffer + pixel;
        rows.frames[k] = target.frameBuffer + RasterTarget::frameBytes * pixel;
    }
}

// Eight pixels of one row, all within its span: the mode's test, the texels by gather (one by one
// when a gather would read past the surface), then the depth and frame stores of those that pass.
template <Mode M, int Bytes>
[[gnu::always_inline]] inline void writeEight(const SpanSource& src, std::uint8_t* out, float* depth, __m256 z,
                                              __m256i offset) {
    __m256i write = _mm256_set1_epi32(-1);
    if constexpr (M == Mode::Depth || M == Mode::Masked) {
        write = _mm256_castps_si256(_mm256_cmp_ps(_mm256_loadu_ps(depth), z, _CMP_GE_OQ));
    } else if constexpr (M == Mode::UnderClear) {
        const __m256i clearBits = _mm256_set1_epi32(static_cast<int>(RasterTriangle::clearBits));
        write = _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(depth)), clearBits);
    }
    int pixels = _mm256_movemask_ps(_mm256_castsi256_ps(write));
    if (pixels == 0) {
        return;
    }
    // The last texel offset whose four bytes lie within the surface.
    const __m256i wideLast = _mm256_set1_epi32(src.wideLast * Bytes);
    if (!_mm256_testz_si256(write, _mm256_cmpgt_epi32(offset, wideLast))) {
        pixelByPixel8<M>(src.texels, out, depth, lanes, z, offset);
        return;
    }
    const __m256i texel = texelsByGather8(src.texels, offset, write);
    if constexpr (M == Mode::Masked) {
        write = _mm256_and_si256(write, _mm256_cmpeq_epi32(_mm256_srli_epi32(texel, 24), _mm256_set1_epi32(1)));
        pixels = _mm256_movemask_ps(_mm256_castsi256_ps(write));
        if (pixels == 0) {
            return;
        }
    }
    if constexpr (M == Mode::Depth || M == Mode::Masked) {
        _mm256_maskstore_ps(depth, write, z);
    }
    storeBgr24(out, packBgr(texel), pixels == 0xFF ? _mm256_set1_epi32(-1) : packBgr(write));
}

struct Avx2Spans {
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
            texelColumns8<M, Bytes, false>(src, rows.at, z, offsets, clearSeen, lowest, highest);
            // From a vector per pixel (a lane per row) to a vector per row (a lane per pixel).
            transpose8(z);
            transpose8(offsets);
            for (int k = 0; k < lanes; ++k) {
                const int left = rows.counts[k] - i;
                std::uint8_t* out = rows.frames[k] + RasterTarget::frameBytes * i;
                float* depth = rows.depths[k] + i;
                if (left >= lanes) {
                    writeEight<M, Bytes>(src, out, depth, z[k], _mm256_castps_si256(offsets[k]));
                } else if (left > 0) {
                    pixelByPixel8<M>(src.texels, out, depth, left, z[k], _mm256_castps_si256(offsets[k]));
                }
            }
        }
        return _mm256_movemask_ps(clearSeen) != 0;
    }
};

} // namespace

extern const SpanTable avx2Spans = SpanTable::of<Avx2Spans>();

} // namespace quarnel
#endif
