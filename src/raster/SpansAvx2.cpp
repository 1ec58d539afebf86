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
    template <Mode M, int Bytes>
    static bool rows(const SpanSource& source, const RasterTarget& target, const RowBatch& batch, int n) {
        // In locals, which no store to the picture can change.
        const SpanSource src = source;
        return eightLaneRows<M, Bytes, false>(
            src, target, batch, n, [](__m256i, __m256i) QUARNEL_INLINED {},
            [&src](int, std::uint8_t* out, float* depth, int left, __m256 z, __m256i offset) QUARNEL_INLINED {
                if (left >= lanes) {
                    writeEight<M, Bytes>(src, out, depth, z, offset);
                } else {
                    pixelByPixel8<M>(src.texels, out, depth, left, z, offset);
                }
            });
    }
};

} // namespace

extern const SpanTable avx2Spans = SpanTable::of<Avx2Spans>();

} // namespace quarnel
#endif
