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
    __m256 write = allLanes8();
    __m256 stored = zeros8();
    if constexpr (M == Mode::Depth || M == Mode::Masked) {
        stored = loadDepths8(depth);
        write = depthPasses8(stored, z);
    } else if constexpr (M == Mode::UnderClear) {
        write = clearLanes8(loadDepths8(depth));
    }
    int pixels = laneBits8(write);
    if (pixels == 0) {
        return;
    }
    const __m256i texel = texelsByLoads8(src.texels, offset);
    if constexpr (M == Mode::Masked) {
        write = opaqueLanes8(write, texel);
        pixels = laneBits8(write);
        if (pixels == 0) {
            return;
        }
    }
    if (pixels == 0xFF) [[likely]] {
        if constexpr (M == Mode::Depth || M == Mode::Masked) {
            storeDepths8(depth, z);
        }
        storeBgr24(out, packBgr(texel));
        return;
    }
    if constexpr (M == Mode::Depth || M == Mode::Masked) {
        storeDepthsWhere8(depth, write, z, stored);
    }
    blendBgr24(out, packBgr(texel), write);
}

// A row's last `count` pixels (1 to 7), all within its span, as writeEight takes them: the mode's
// test on the depth entries of the span only; where all of them pass (not with a colour key), one
// masked depth store and the texels copied in turn (copyFewTexels), else one pixel at a time.
template <Mode M, int Bytes>
[[gnu::always_inline]] inline void writeFew(const SpanSource& src, std::uint8_t* out, float* depth, int count,
                                            __m256 z, const int* offset) {
    const __m256i valid = firstLanes8(count);
    if constexpr (M != Mode::Masked) {
        int pixels = laneBits8(valid);
        const int all = pixels;
        if constexpr (M == Mode::Depth) {
            pixels &= laneBits8(depthPasses8(loadFirstDepths8(depth, valid), z));
        } else if constexpr (M == Mode::UnderClear) {
            pixels &= laneBits8(clearLanes8(loadFirstDepths8(depth, valid)));
        }
        if (pixels == all) [[likely]] {
            if constexpr (M == Mode::Depth) {
                storeFirstDepths8(depth, valid, z);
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
        const __m256i wideLast = broadcast8(src.wideLast * Bytes);
        unsigned pastEnd = 0; // rows of the step with a texel whose four bytes run past the surface
        return eightLaneRows<M, Bytes, true, true>(
            src, target, batch, n,
            [&](__m256i, __m256i highest) QUARNEL_INLINED {
                pastEnd = rowsAbove8(highest, wideLast);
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
