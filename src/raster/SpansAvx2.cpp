// The AVX2 span kernel (x86-64 without AVX-512): the rows of a batch at once, a vector lane for each
// row, eight pixels of every row a step, as the wide kernel does with AVX-512. Each lane steps its
// row's w, s * w and t * w one pixel after the other exactly as the plain loop does, so the rows'
// dependent additions run side by side instead of one after another along a row. Without mask
// registers or byte permutes, eight pixels of a row take their depth test from one load, their
// texels from eight plain loads (a gather takes twice as long), and their frame bytes from one
// 24-byte store, blended with the bytes already there where some pixels fail. A row's last
// pixels, fewer than eight, take their test from a masked load and, where all pass, one masked
// depth store and their texels copied in turn. Each lane gives the plain loop's value (no fused
// operations).
#include "raster/SpanPixel.h"
#include "raster/SpanSimd.h"
#include "raster/Spans.h"

#if defined(__AVX2__)

namespace quarnel {
namespace {

constexpr int lanes = lanes8;

// Eight pixels of one row, all within its span: the mode's test, the texels by plain loads (every
// one's four bytes within the surface), then the depth and frame stores of those that pass.
// `offset` holds the row's texel byte offsets lanes apart (pixel j at offset[lanes * j]).
template <Mode M, int Bytes>
[[gnu::always_inline]] inline void writeEight(const SpanSource& src, std::uint8_t* out, float* depth, __m256 z,
                                              const int* offset) {
    __m256 write = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    __m256 stored = _mm256_setzero_ps();
    if constexpr (M == Mode::Depth || M == Mode::Masked) {
        stored = _mm256_loadu_ps(depth);
        write = _mm256_cmp_ps(stored, z, _CMP_GE_OQ);
    } else if constexpr (M == Mode::UnderClear) {
        const __m256i clearBits = _mm256_set1_epi32(static_cast<int>(RasterTriangle::clearBits));
        write = _mm256_castsi256_ps(
            _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(depth)), clearBits));
    }
    int pixels = _mm256_movemask_ps(write);
    if (pixels == 0) {
        return;
    }
    const __m256i texel = texelsByLoads8(src.texels, offset);
    if constexpr (M == Mode::Masked) {
        write = _mm256_and_ps(write, _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_srli_epi32(texel, 24),
                                                                            _mm256_set1_epi32(1))));
        pixels = _mm256_movemask_ps(write);
        if (pixels == 0) {
            return;
        }
    }
    if (pixels == 0xFF) [[likely]] {
        if constexpr (M == Mode::Depth || M == Mode::Masked) {
            _mm256_storeu_ps(depth, z);
        }
        storeBgr24(out, packBgr(texel));
        return;
    }
    if constexpr (M == Mode::Depth || M == Mode::Masked) {
        _mm256_storeu_ps(depth, _mm256_blendv_ps(stored, z, write));
    }
    blendBgr24(out, packBgr(texel), packBgr(_mm256_castps_si256(write)));
}

// A row's last `count` pixels (1 to 7), all within its span, as writeEight takes them: the mode's
// test on the depth entries of the span only; where all of them pass (not with a colour key), one
// masked depth store and the texels copied in turn (copyFewTexels), else one pixel at a time.
template <Mode M, int Bytes>
[[gnu::always_inline]] inline void writeFew(const SpanSource& src, std::uint8_t* out, float* depth, int count,
                                            __m256 z, const int* offset) {
    const __m256i valid = firstLanes8(count);
    if constexpr (M != Mode::Masked) {
        int pixels = _mm256_movemask_ps(_mm256_castsi256_ps(valid));
        const int all = pixels;
        if constexpr (M == Mode::Depth) {
            pixels &= _mm256_movemask_ps(_mm256_cmp_ps(_mm256_maskload_ps(depth, valid), z, _CMP_GE_OQ));
        } else if constexpr (M == Mode::UnderClear) {
            const __m256i clearBits = _mm256_set1_epi32(static_cast<int>(RasterTriangle::clearBits));
            pixels &= _mm256_movemask_ps(_mm256_castsi256_ps(
                _mm256_cmpeq_epi32(_mm256_maskload_epi32(reinterpret_cast<const int*>(depth), valid), clearBits)));
        }
        if (pixels == all) [[likely]] {
            if constexpr (M == Mode::Depth) {
                _mm256_maskstore_ps(depth, valid, z);
            }
            std::uint8_t spare[4];
            copyFewTexels(out, src.texels, offset, count, spare);
            return;
        }
        if (pixels == 0) {
            return;
        }
    }
    asm("" : "+r"(offset));
    pixelByPixelAt<M>(src.texels, out, depth, count, z, offset);
}

struct Avx2Spans {
    template <Mode M, int Bytes>
    static bool rows(const SpanSource& source, const RasterTarget& target, const RowBatch& batch, int n) {
        // In locals, which no store to the picture can change.
        const SpanSource src = source;
        const __m256i wideLast = _mm256_set1_epi32(src.wideLast * Bytes);
        unsigned pastEnd = 0; // rows of the step with a texel whose four bytes run past the surface
        return eightLaneRows<M, Bytes, true, true>(
            src, target, batch, n,
            [&](__m256i, __m256i highest) QUARNEL_INLINED {
                pastEnd = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(highest, wideLast))));
            },
            [&](int k, std::uint8_t* out, float* depth, int left, __m256 z, const int* offset) QUARNEL_INLINED {
                if ((pastEnd >> k & 1u) == 0) {
                    if (left >= lanes) {
                        writeEight<M, Bytes>(src, out, depth, z, offset);
                    } else {
                        writeFew<M, Bytes>(src, out, depth, left, z, offset);
                    }
                } else {
                    pixelByPixelAt<M>(src.texels, out, depth, left < lanes ? left : lanes, z, offset);
                }
            });
    }
};

} // namespace

extern const SpanTable avx2Spans = SpanTable::of<Avx2Spans>();

} // namespace quarnel
#endif
