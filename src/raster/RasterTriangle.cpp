#include "raster/RasterTriangle.h"

#include "geometry/Triangle.h"
#include "lighting/Image.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The wide span kernel, compiled for AVX-512 (with its byte permutes) and chosen at run time.
#define QUARNEL_WIDE_SPANS 1
#include <immintrin.h>
#endif
#include <utility>

// A lambda inlined where it is called.
#define QUARNEL_INLINED __attribute__((always_inline))

namespace quarnel {

// What a span needs, copied into locals so that the byte stores cannot make the loop reload it.
struct RasterTriangle::SpanSource {
    const std::uint8_t* texels;
    int widthShift;
    int wideLast;   // the last texel index whose four bytes from its first lie within the surface
    int windowLast; // the last byte offset from which 128 bytes lie within the surface
    float lastColumn, lastRow;
    float wStep, swStep, twStep;
};

namespace {

constexpr int W = 0;  // 1 / z
constexpr int SW = 1; // texel column times w
constexpr int TW = 2; // texel row times w

struct Corner {
    float x = 0.0f, y = 0.0f;
    float attr[3] = {0.0f, 0.0f, 0.0f};
};

using SpanSource = RasterTriangle::SpanSource;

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

// One pixel from its z and the texel s and t land on: the mode's test and copy. Returns whether a
// depth equal to the clear value was written.
template <RasterTriangle::Mode M>
inline bool putPixel(std::uint8_t* out, float* depth, float z, const std::uint8_t* texel) {
    if constexpr (M == RasterTriangle::Mode::Copy) {
        copyTexel(out, texel);
    } else if constexpr (M == RasterTriangle::Mode::UnderClear) {
        if (depthIsClear(depth)) {
            copyTexel(out, texel);
        }
    } else if constexpr (M == RasterTriangle::Mode::Depth) {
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

// One pixel of a span, by the scalar loop: z = 1 / w, then the mode's test and copy.
template <RasterTriangle::Mode M, int Bytes>
inline bool spanPixel(const SpanSource& src, std::uint8_t* out, float* depth, float w, float sw, float tw) {
    const float z = 1.0f / w;
    return putPixel<M>(out, depth, z, texelAt<Bytes>(src, z * sw, z * tw));
}

// One span of `count` pixels from `pixel` on. w, s * w and t * w are stepped one pixel after the
// other exactly as the scalar loop steps them; four pixels at a time then share one vector divide,
// multiply, clamp, truncation and depth test, each lane giving the scalar loop's value (no fused
// operations; maxps and minps pick as the clamp's comparisons do, NaN included). Returns whether
// a depth equal to the clear value was written.
template <RasterTriangle::Mode M, int Bytes>
[[gnu::always_inline]] inline bool span(const SpanSource src, std::uint8_t* frame, float* depthBuffer,
                                        std::ptrdiff_t pixel, int count, float w, float sw, float tw) {
    std::uint8_t* out = frame + 3 * pixel;
    float* depth = depthBuffer + pixel;
    int wroteClear = 0;
    int i = 0;
#if defined(__SSE2__)
    // Without SSE2 (the WebAssembly build) every pixel takes the scalar path below: the same bytes.
    using Mode = RasterTriangle::Mode;
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 lastColumn = _mm_set1_ps(src.lastColumn);
    const __m128 lastRow = _mm_set1_ps(src.lastRow);
    const __m128 clear = _mm_set1_ps(RasterTriangle::clearDepth);
    const __m128i clearBits = _mm_set1_epi32(static_cast<int>(RasterTriangle::clearBits));
    const __m128i shift = _mm_cvtsi32_si128(src.widthShift);
    const __m128i wideLast = _mm_set1_epi32(src.wideLast);
    // w, s * w and t * w side by side in one register: one addition steps all three a pixel on,
    // each lane exactly as its own scalar addition would.
    const __m128 step = _mm_setr_ps(src.wStep, src.swStep, src.twStep, 0.0f);
    __m128 next = _mm_setr_ps(w, sw, tw, 0.0f);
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
            const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + i));
            if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(bits, clearBits))) == 0) {
                continue;
            }
        }
        const __m128 z = _mm_div_ps(one, ws);
        __m128 s = _mm_mul_ps(z, sws);
        __m128 t = _mm_mul_ps(z, tws);
        s = _mm_min_ps(_mm_max_ps(s, zero), lastColumn);
        t = _mm_min_ps(_mm_max_ps(t, zero), lastRow);
        const __m128i index = _mm_add_epi32(_mm_sll_epi32(_mm_cvttps_epi32(t), shift), _mm_cvttps_epi32(s));
        alignas(16) int texelIndex[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(texelIndex), index);
        int lanes = 0xF;
        const __m128 stored = _mm_loadu_ps(depth + i);
        if constexpr (M == Mode::UnderClear) {
            lanes = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(stored), clearBits)));
        } else if constexpr (M == Mode::Depth || M == Mode::Masked) {
            const __m128 pass = _mm_cmpge_ps(stored, z);
            lanes = _mm_movemask_ps(pass);
            if constexpr (M == Mode::Depth) {
                if (lanes == 0) {
                    continue;
                }
                _mm_storeu_ps(depth + i,
                              lanes == 0xF ? z : _mm_or_ps(_mm_and_ps(pass, z), _mm_andnot_ps(pass, stored)));
                wroteClear |= _mm_movemask_ps(_mm_and_ps(pass, _mm_cmpeq_ps(z, clear)));
            }
        }
        if constexpr (M == Mode::Masked) {
            alignas(16) float zv[4];
            _mm_store_ps(zv, z);
            for (int k = 0; k < 4; ++k) {
                if ((lanes >> k & 1) != 0) {
                    const std::uint8_t* texel =
                        src.texels + static_cast<std::ptrdiff_t>(Bytes) * texelIndex[k];
                    if (texel[3] == 1) {
                        depth[i + k] = zv[k];
                        wroteClear |= zv[k] == RasterTriangle::clearDepth;
                        copyTexel(out + 3 * (i + k), texel);
                    }
                }
            }
        } else {
            if (lanes == 0xF && _mm_movemask_epi8(_mm_cmpgt_epi32(index, wideLast)) == 0) {
                // Four whole texels at once: each read as four bytes, the four pixels' twelve bytes
                // stored in two writes.
                std::uint32_t texel[4];
                for (int k = 0; k < 4; ++k) {
                    std::memcpy(&texel[k], src.texels + static_cast<std::ptrdiff_t>(Bytes) * texelIndex[k],
                                4);
                }
                const std::uint64_t low = (texel[0] & 0xFFFFFFu) |
                                          static_cast<std::uint64_t>(texel[1] & 0xFFFFFFu) << 24 |
                                          static_cast<std::uint64_t>(texel[2]) << 48;
                const std::uint32_t high = (texel[2] >> 16 & 0xFFu) | texel[3] << 8;
                std::memcpy(out + 3 * i, &low, sizeof low);
                std::memcpy(out + 3 * i + 8, &high, sizeof high);
                continue;
            }
            for (int k = 0; k < 4; ++k) {
                if ((lanes >> k & 1) != 0) {
                    copyTexel(out + 3 * (i + k),
                              src.texels + static_cast<std::ptrdiff_t>(Bytes) * texelIndex[k]);
                }
            }
        }
    }
    alignas(16) float carried[4];
    _mm_store_ps(carried, next);
    w = carried[0];
    sw = carried[1];
    tw = carried[2];
#endif
    bool clearWritten = wroteClear != 0;
    for (; i < count; ++i) {
        clearWritten |= spanPixel<M, Bytes>(src, out + 3 * i, depth + i, w, sw, tw);
        w += src.wStep;
        sw += src.swStep;
        tw += src.twStep;
    }
    return clearWritten;
}

// Up to eight rows the edge walker has reached, for the wide kernel: each row's edges as the walk
// has them, side by side, so that the rows' span set-up runs in vector lanes.
struct RowBatch {
    alignas(32) float leftX[8];
    alignas(32) float rightX[8];
    alignas(32) float attr[3][8]; // w, s * w, t * w on the left edge
    int y[8];
};

#if defined(QUARNEL_WIDE_SPANS)
#define QUARNEL_WIDE __attribute__((target("avx2,bmi2,avx512f,avx512bw,avx512vl,avx512vbmi")))

// The frame buffer bytes of each set of pixels of a block: three a pixel.
constexpr auto frameBytes = [] {
    std::array<std::uint32_t, 256> table{};
    for (unsigned pixels = 0; pixels < 256; ++pixels) {
        for (unsigned j = 0; j < 8; ++j) {
            if ((pixels >> j & 1u) != 0) {
                table[pixels] |= 7u << (3 * j);
            }
        }
    }
    return table;
}();

// Eight vectors of eight lanes turned about their diagonal: lane k of vector j becomes lane j of
// vector k.
QUARNEL_WIDE inline void transpose8(__m256 (&v)[8]) {
    // Named steps rather than arrays, so that the compiler keeps every one in a register.
    const __m256 t0 = _mm256_unpacklo_ps(v[0], v[1]);
    const __m256 t1 = _mm256_unpackhi_ps(v[0], v[1]);
    const __m256 t2 = _mm256_unpacklo_ps(v[2], v[3]);
    const __m256 t3 = _mm256_unpackhi_ps(v[2], v[3]);
    const __m256 t4 = _mm256_unpacklo_ps(v[4], v[5]);
    const __m256 t5 = _mm256_unpackhi_ps(v[4], v[5]);
    const __m256 t6 = _mm256_unpacklo_ps(v[6], v[7]);
    const __m256 t7 = _mm256_unpackhi_ps(v[6], v[7]);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44);
    const __m256 u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44);
    const __m256 u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44);
    const __m256 u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44);
    const __m256 u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    v[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
    v[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
    v[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
    v[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
    v[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
    v[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
    v[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
    v[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

// GCC 12's casts between 256- and 512-bit vectors read an undefined vector, which it then warns of.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Up to eight spans of one triangle on different rows (`n` of them) at once, a vector lane for
// each row: every lane steps its row's w, s * w and t * w one pixel after the other exactly as
// the scalar loop does, so the rows' dependent additions run side by side. Eight pixels of each
// row then take their z and texel offset from a transpose, and their depth test, texel fetch and
// stores under a lane mask, so that no pixel outside a span is read or written. Each lane gives
// the scalar loop's value (no fused operations; the clamp's maxps and minps pick as its
// comparisons do, NaN included). Returns whether a z equal to the clear value was computed,
// written or not.
template <RasterTriangle::Mode M, int Bytes>
QUARNEL_WIDE bool wideSpans(const SpanSource& src, const RasterTarget& target, const RowBatch& rows, int n) {
    using Mode = RasterTriangle::Mode;
    const __m256 wStep = _mm256_set1_ps(src.wStep);
    const __m256 swStep = _mm256_set1_ps(src.swStep);
    const __m256 twStep = _mm256_set1_ps(src.twStep);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 zero = _mm256_setzero_ps();
    // Each row's span as the scalar walker sets it up, a lane a row: the truncated edges, the
    // attributes at the first pixel centre, the cut at the picture's left and right edges.
    const __mmask8 used = static_cast<__mmask8>(_bzhi_u32(0xFFu, static_cast<unsigned>(n)));
    const __m256 leftX = _mm256_load_ps(rows.leftX);
    const __m256 xl = _mm256_round_ps(leftX, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256 xr = _mm256_round_ps(_mm256_load_ps(rows.rightX), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256 q = _mm256_sub_ps(one, _mm256_sub_ps(leftX, xl));
    __m256 w = _mm256_add_ps(_mm256_load_ps(rows.attr[0]), _mm256_mul_ps(wStep, q));
    __m256 sw = _mm256_add_ps(_mm256_load_ps(rows.attr[1]), _mm256_mul_ps(swStep, q));
    __m256 tw = _mm256_add_ps(_mm256_load_ps(rows.attr[2]), _mm256_mul_ps(twStep, q));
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
    alignas(32) int counts[8];
    alignas(32) int firsts[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(counts),
                       _mm256_maskz_sub_epi32(drawn, _mm256_maskz_cvttps_epi32(drawn, to), firstColumn));
    _mm256_store_si256(reinterpret_cast<__m256i*>(firsts), firstColumn);
    w = _mm256_mask_mov_ps(one, drawn, w);
    sw = _mm256_mask_mov_ps(zero, drawn, sw);
    tw = _mm256_mask_mov_ps(zero, drawn, tw);
    int longest = 0;
    float* depths[8];        // each row's first pixel in the depth buffer
    std::uint8_t* frames[8]; // and in the frame buffer
    for (int k = 0; k < 8; ++k) {
        longest = std::max(longest, counts[k]);
        const std::ptrdiff_t pixel =
            k < n ? static_cast<std::ptrdiff_t>(target.height - 1 - rows.y[k]) * target.width + firsts[k] : 0;
        depths[k] = target.depthBuffer + pixel;
        frames[k] = target.frameBuffer + 3 * pixel;
    }
    const std::uint8_t* const texels = src.texels;
    const __m256i windowLast = _mm256_set1_epi32(src.windowLast);
    const __m256 lastColumn = _mm256_set1_ps(src.lastColumn);
    const __m256 lastRow = _mm256_set1_ps(src.lastRow);
    const __m256 clear = _mm256_set1_ps(RasterTriangle::clearDepth);
    const __m256i clearBits = _mm256_set1_epi32(static_cast<int>(RasterTriangle::clearBits));
    const __m128i shift = _mm_cvtsi32_si128(src.widthShift);
    // The last texel offset whose four bytes lie within the surface.
    const __m256i wideLast = _mm256_set1_epi32(src.wideLast * Bytes);
    // Each texel's first three bytes together, then the eight pixels' 24 bytes in a row.
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4,
                                          5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    // For texels read from one 128-byte window: each pixel's offset byte put under its three frame
    // bytes, and 0, 1, 2 added.
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, 16, 16, 16, 20, 20, 20, 24,
                                            24, 24, 28, 28, 28, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i threeBytes = _mm256_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2,
                                                0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0);
    // Any z equal to the clear value, written or not (the pixel-by-pixel fallback included): the
    // caller then redraws in the first order, which gives the same bytes whether or not it was.
    __m256 clearSeen = zero;
    for (int i = 0; i < longest; i += 8) {
        __m256 z[8];
        __m256 offsets[8]; // of each pixel's texel in the surface's bytes
        __m256i lowest = _mm256_set1_epi32(-1);
        __m256i highest = _mm256_setzero_si256();
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) {
            z[j] = _mm256_div_ps(one, w);
            if constexpr (M == Mode::Depth || M == Mode::Masked) {
                clearSeen = _mm256_or_ps(clearSeen, _mm256_cmp_ps(z[j], clear, _CMP_EQ_OQ));
            }
            const __m256 s = _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(z[j], sw), zero), lastColumn);
            const __m256 t = _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(z[j], tw), zero), lastRow);
            const __m256i index =
                _mm256_add_epi32(_mm256_sll_epi32(_mm256_cvttps_epi32(t), shift), _mm256_cvttps_epi32(s));
            const __m256i offset = Bytes == 4 ? _mm256_slli_epi32(index, 2)
                                              : _mm256_add_epi32(index, _mm256_slli_epi32(index, 1));
            if constexpr (Bytes == 3) {
                lowest = _mm256_min_epu32(lowest, offset);
                highest = _mm256_max_epu32(highest, offset);
            }
            offsets[j] = _mm256_castsi256_ps(offset);
            w = _mm256_add_ps(w, wStep);
            sw = _mm256_add_ps(sw, swStep);
            tw = _mm256_add_ps(tw, twStep);
        }
        // The rows whose eight texels (written or not) all lie within 128 bytes of the surface,
        // from the lowest: two loads and one byte permute give their 24 frame bytes, where a
        // gather takes several times as long.
        alignas(32) int windowStart[8];
        unsigned windowRows = 0;
        if constexpr (Bytes == 3) {
            windowRows = _mm256_cmple_epu32_mask(_mm256_sub_epi32(highest, lowest), _mm256_set1_epi32(125)) &
                         _mm256_cmple_epi32_mask(lowest, windowLast);
            _mm256_store_si256(reinterpret_cast<__m256i*>(windowStart), lowest);
        }
        // From a vector per pixel (a lane per row) to a vector per row (a lane per pixel).
        transpose8(z);
        transpose8(offsets);
        for (int k = 0; k < 8; ++k) {
            const int left = counts[k] - i;
            if (left <= 0) {
                continue;
            }
            const __mmask8 valid =
                static_cast<__mmask8>(_bzhi_u32(0xFFu, static_cast<unsigned>(std::min(left, 8))));
            float* depth = depths[k] + i;
            std::uint8_t* out = frames[k] + 3 * i;
            const __m256i offset = _mm256_castps_si256(offsets[k]);
            __mmask8 write = valid;
            if constexpr (M == Mode::Depth || M == Mode::Masked) {
                write = _mm256_mask_cmp_ps_mask(valid, _mm256_maskz_loadu_ps(valid, depth), z[k], _CMP_GE_OQ);
            } else if constexpr (M == Mode::UnderClear) {
                write =
                    _mm256_mask_cmpeq_epi32_mask(valid, _mm256_maskz_loadu_epi32(valid, depth), clearBits);
            }
            if (write == 0) {
                continue;
            }
            if constexpr (Bytes == 3) {
                if ((windowRows >> k & 1u) != 0) {
                    const int base = windowStart[k];
                    const __m256i within = _mm256_sub_epi32(offset, _mm256_set1_epi32(base));
                    const std::uint8_t* window = texels + base;
                    const __m256i picks =
                        _mm256_add_epi8(_mm256_maskz_permutexvar_epi8(~0u, spread, within), threeBytes);
                    const __m256i bytes = _mm512_castsi512_si256(
                        _mm512_permutex2var_epi8(_mm512_loadu_si512(window), _mm512_castsi256_si512(picks),
                                                 _mm512_loadu_si512(window + 64)));
                    if constexpr (M == Mode::Depth) {
                        _mm256_mask_storeu_ps(depth, write, z[k]);
                    }
                    _mm256_mask_storeu_epi8(out, frameBytes[write], bytes);
                    continue;
                }
            }
            if (_mm256_mask_cmpgt_epi32_mask(write, offset, wideLast) != 0) {
                // A texel whose four bytes would run past the surface: these pixels one by one.
                alignas(32) float zs[8];
                alignas(32) int texelOffsets[8];
                _mm256_store_ps(zs, z[k]);
                _mm256_store_si256(reinterpret_cast<__m256i*>(texelOffsets), offset);
                for (int j = 0; j < std::min(left, 8); ++j) {
                    putPixel<M>(out + 3 * j, depth + j, zs[j], texels + texelOffsets[j]);
                }
                continue;
            }
            const __m256i texel =
                _mm256_mmask_i32gather_epi32(_mm256_setzero_si256(), write, offset, texels, 1);
            if constexpr (M == Mode::Masked) {
                write =
                    _mm256_mask_cmpeq_epi32_mask(write, _mm256_srli_epi32(texel, 24), _mm256_set1_epi32(1));
            }
            if constexpr (M == Mode::Depth || M == Mode::Masked) {
                _mm256_mask_storeu_ps(depth, write, z[k]);
            }
            const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(texel, pack), join);
            _mm256_mask_storeu_epi8(out, frameBytes[write], bytes);
        }
    }
    return _mm256_movemask_ps(clearSeen) != 0;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Whether this processor runs wideSpans.
bool processorHasWideSpans() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
}
#else
bool processorHasWideSpans() {
    return false;
}
#endif

// Whether the walkers batch rows for wideSpans: where the processor has them, unless a test
// turns them off to compare.
bool wideSpansOn = processorHasWideSpans();

} // namespace

// The edge walker's running state: the texture mapper's left and right edges. Made for one span
// variant, so that the span loop is compiled into the row loop.
template <RasterTriangle::Mode M, int Bytes> struct RasterTriangle::Walker {
    const RasterTriangle& triangle;
    const RasterTarget& target;
    SpanSource source;
    float leftX = 0.0f, leftStep = 0.0f;
    float rightX = 0.0f, rightStep = 0.0f;
    float leftAttr[3] = {0.0f, 0.0f, 0.0f};
    float leftAttrStep[3] = {0.0f, 0.0f, 0.0f};
    bool wroteClear = false;
    bool batching = wideSpansOn; // rows go to the batch for the wide kernel
    RowBatch batch{};            // rows reached and not yet drawn
    int batched = 0;

    void takeLeft(const Edge& edge) {
        leftX = edge.x;
        leftStep = edge.step;
        for (int a = 0; a < 3; ++a) {
            leftAttr[a] = edge.attr[a];
            leftAttrStep[a] = edge.attrStep[a];
        }
    }
    void takeRight(const Edge& edge) {
        rightX = edge.x;
        rightStep = edge.step;
    }

    void stepEdges(float count) {
        leftX += leftStep * count;
        rightX += rightStep * count;
        for (int a = 0; a < 3; ++a) {
            leftAttr[a] += leftAttrStep[a] * count;
        }
    }

    // Rows fromRow .. toRow - 1, stepped exactly as the texture mapper steps them; onRow(y, edges)
    // is called for each row in the picture, and the walk stops after the last of them.
    template <typename OnRow> void walkRows(float fromRow, float toRow, OnRow& onRow) {
        if (!(fromRow < toRow)) {
            return;
        }
        if (fromRow < 0.0f) {
            const float skipTo = toRow < 0.0f ? toRow : 0.0f;
            stepEdges(skipTo - fromRow);
            fromRow = skipTo;
        }
        const float pictureRows = static_cast<float>(target.height);
        if (toRow > pictureRows) {
            toRow = pictureRows;
        }
        if (!(fromRow < toRow)) {
            return;
        }
        // The edges stepped in a local, which no store to the batch or the frame can change.
        RowEdges row = edges();
        const int end = static_cast<int>(toRow);
        for (int y = static_cast<int>(fromRow); y < end; ++y) {
            onRow(y, row);
            stepRow(row);
        }
        takeEdges(row);
    }

    // One row down both edges.
    void stepRow(RowEdges& row) const {
        row.leftX += leftStep;
        row.rightX += rightStep;
        row.attr[0] += leftAttrStep[0];
        row.attr[1] += leftAttrStep[1];
        row.attr[2] += leftAttrStep[2];
    }

    // The edges at the row the walk has reached, as record keeps them and drawRows takes them.
    RowEdges edges() const { return RowEdges{leftX, rightX, {leftAttr[0], leftAttr[1], leftAttr[2]}}; }
    void takeEdges(const RowEdges& row) {
        leftX = row.leftX;
        rightX = row.rightX;
        leftAttr[0] = row.attr[0];
        leftAttr[1] = row.attr[1];
        leftAttr[2] = row.attr[2];
    }

    // Draws picture row y, whose edges the walk has reached.
    [[gnu::always_inline]] void drawRow(int y, const RowEdges& row) {
        if (batching) {
            // The rows of one triangle share no pixel, so drawing them some rows later changes
            // nothing.
            batch.leftX[batched] = row.leftX;
            batch.rightX[batched] = row.rightX;
            batch.attr[0][batched] = row.attr[0];
            batch.attr[1][batched] = row.attr[1];
            batch.attr[2][batched] = row.attr[2];
            batch.y[batched] = y;
            if (++batched == 8) {
                flush();
            }
            return;
        }
        const float xl = std::trunc(row.leftX);
        const float xr = std::trunc(row.rightX);
        if (!(xl < xr)) {
            return;
        }
        const float* gradient = triangle.gradientX;
        const float q = 1.0f - (row.leftX - xl);
        float w = row.attr[W] + gradient[W] * q;
        float sw = row.attr[SW] + gradient[SW] * q;
        float tw = row.attr[TW] + gradient[TW] * q;
        float from = xl;
        float to = xr;
        if (from < 0.0f) {
            w += gradient[W] * -from;
            sw += gradient[SW] * -from;
            tw += gradient[TW] * -from;
            from = 0.0f;
        }
        const float pictureColumns = static_cast<float>(target.width);
        if (to > pictureColumns) {
            to = pictureColumns;
        }
        if (!(from < to)) {
            return;
        }
        const int first = static_cast<int>(from);
        const std::ptrdiff_t pixel =
            static_cast<std::ptrdiff_t>(target.height - 1 - y) * target.width + first;
        const int count = static_cast<int>(to) - first;
        wroteClear |= span<M, Bytes>(source, target.frameBuffer, target.depthBuffer, pixel, count, w, sw, tw);
    }

    // Draws the batched spans; every walk ends with it.
    [[gnu::noinline]] void flush() {
#if defined(QUARNEL_WIDE_SPANS)
        if (batched > 0) {
            wroteClear |= wideSpans<M, Bytes>(source, target, batch, batched);
        }
#endif
        batched = 0;
    }
};

bool RasterTriangle::setUp(const Triangle& triangle, const Image& surface, bool depthTest, int width,
                           int height, float projectionDistance) {
    drawable = false;
    recorded = nullptr;
    // The surface, as the texture mapper accepts it.
    const int bytes = Image::bytesPerPixel(surface.format);
    if ((surface.format != Image::Bgr24 && surface.format != Image::Bgr24Mask) || surface.width <= 0 ||
        surface.height <= 0 || surface.widthShift < 0 || surface.widthShift > 9 || width <= 0 ||
        height <= 0) {
        return false;
    }
    const std::size_t lastIndex = (static_cast<std::size_t>(surface.height - 1) << surface.widthShift) +
                                  static_cast<std::size_t>(surface.width - 1);
    if ((lastIndex + 1) * static_cast<std::size_t>(bytes) > surface.pixels.size()) {
        return false;
    }
    texels = surface.pixels.data();
    // Every index up to lastIndex is drawn, so a larger limit would tell nothing more.
    const std::size_t size = surface.pixels.size();
    wideLast = size < 4 ? -1
                        : static_cast<int>(std::min({(size - 4) / static_cast<std::size_t>(bytes), lastIndex,
                                                     static_cast<std::size_t>(INT_MAX)}));
    windowLast = size < 128 ? -1 : static_cast<int>(std::min(size - 128, static_cast<std::size_t>(INT_MAX)));
    texelBytes = bytes;
    widthShift = surface.widthShift;
    lastColumn = static_cast<float>(surface.width - 1);
    lastRow = static_cast<float>(surface.height - 1);
    const bool masked = triangle.colorKey != -1 && surface.format == Image::Bgr24Mask;
    mode = !depthTest ? Mode::Copy : masked ? Mode::Masked : Mode::Depth;

    // Projection, texel coordinates over z, and the half-pixel shift.
    Corner corners[3];
    const float halfWidth = static_cast<float>(width / 2);
    const float halfHeight = static_cast<float>(height / 2);
    for (std::size_t k = 0; k < 3; ++k) {
        Corner& c = corners[k];
        const float x = triangle.corners[k].x;
        const float y = triangle.corners[k].y;
        const float w = 1.0f / triangle.corners[k].z;
        c.x = x * (w * projectionDistance);
        c.y = y * (w * projectionDistance);
        c.x += halfWidth;
        c.y += halfHeight;
        c.attr[W] = w;
        c.attr[SW] = triangle.texCoords[k].u * w;
        c.attr[TW] = triangle.texCoords[k].v * w;
        c.x += 0.5f;
        c.y += 0.5f;
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) {
            return false;
        }
    }

    // Sort by picture row; equal rows keep their order.
    if (corners[0].y > corners[1].y) {
        std::swap(corners[0], corners[1]);
    }
    if (corners[0].y > corners[2].y) {
        std::swap(corners[0], corners[2]);
    }
    if (corners[1].y > corners[2].y) {
        std::swap(corners[1], corners[2]);
    }
    const Corner& c0 = corners[0];
    const Corner& c1 = corners[1];
    const Corner& c2 = corners[2];

    // Gradients; a collinear projection draws nothing.
    const float dX1 = c1.x - c0.x;
    const float dY1 = c1.y - c0.y;
    const float dX2 = c2.x - c0.x;
    const float dY2 = c2.y - c0.y;
    const float area = dY1 * dX2 - dX1 * dY2;
    const float k = 1.0f / area;
    if (area == 0.0f || !std::isfinite(k)) {
        return false;
    }
    float gradientY[3];
    for (int a = 0; a < 3; ++a) {
        const float dA1 = c1.attr[a] - c0.attr[a];
        const float dA2 = c2.attr[a] - c0.attr[a];
        gradientX[a] = (dA2 * dY1 - dA1 * dY2) * k;
        gradientY[a] = (dA1 * dX2 - dA2 * dX1) * k;
    }

    // The edges' starts.
    rows[0] = std::trunc(c0.y);
    rows[1] = std::trunc(c1.y);
    rows[2] = std::trunc(c2.y);
    const float m01 = c1.y > c0.y ? (c1.x - c0.x) / (c1.y - c0.y) : 0.0f;
    const float m02 = c2.y > c0.y ? (c2.x - c0.x) / (c2.y - c0.y) : 0.0f;
    const float m12 = c2.y > c1.y ? (c2.x - c1.x) / (c2.y - c1.y) : 0.0f;
    longEdgeLeft = m01 > m02;
    if (c0.y == c1.y) {
        longEdgeLeft = c1.x > c0.x;
    }
    if (c1.y == c2.y) {
        longEdgeLeft = c1.x > c2.x;
    }
    const float p0 = 1.0f - (c0.y - rows[0]);
    const float p1 = 1.0f - (c1.y - rows[1]);

    longEdge = Edge{};
    shortEdge[0] = Edge{};
    shortEdge[1] = Edge{};
    longEdge.x = c0.x + m02 * p0;
    longEdge.step = m02;
    shortEdge[0].x = c0.x + m01 * p0;
    shortEdge[0].step = m01;
    shortEdge[1].x = c1.x + m12 * p1;
    shortEdge[1].step = m12;
    if (!longEdgeLeft) {
        for (int a = 0; a < 3; ++a) {
            shortEdge[0].attrStep[a] = gradientX[a] * m01 + gradientY[a];
            shortEdge[0].attr[a] = c0.attr[a] + shortEdge[0].attrStep[a] * p0;
            shortEdge[1].attrStep[a] = gradientX[a] * m12 + gradientY[a];
            shortEdge[1].attr[a] = c1.attr[a] + shortEdge[1].attrStep[a] * p1;
        }
    } else {
        for (int a = 0; a < 3; ++a) {
            longEdge.attrStep[a] = (c0.attr[a] - c2.attr[a]) / (c0.y - c2.y);
            longEdge.attr[a] = c0.attr[a] + longEdge.attrStep[a] * p0;
        }
    }
    drawable = true;
    return true;
}

bool RasterTriangle::hasWideSpans() {
    return processorHasWideSpans();
}

bool RasterTriangle::useWideSpans(bool on) {
    wideSpansOn = on && processorHasWideSpans();
    return wideSpansOn;
}

template <typename Draw> bool RasterTriangle::byVariant(bool underClear, Draw draw) const {
    const bool wide = texelBytes == 4;
    switch (underClear && mode == Mode::Copy ? Mode::UnderClear : mode) {
    case Mode::Copy:
        return wide ? draw.template operator()<Mode::Copy, 4>() : draw.template operator()<Mode::Copy, 3>();
    case Mode::UnderClear:
        return wide ? draw.template operator()<Mode::UnderClear, 4>()
                    : draw.template operator()<Mode::UnderClear, 3>();
    case Mode::Depth:
        return wide ? draw.template operator()<Mode::Depth, 4>() : draw.template operator()<Mode::Depth, 3>();
    case Mode::Masked:
        break;
    }
    return draw.template operator()<Mode::Masked, 4>();
}

bool RasterTriangle::walkFromTop(const RasterTarget& target, int fromRow, int toRow, bool underClear) const {
    return byVariant(underClear, [&]<Mode M, int Bytes>() { return walk<M, Bytes>(target, fromRow, toRow); });
}

RasterTriangle::SpanSource RasterTriangle::spanSource() const {
    return SpanSource{texels,  widthShift,   wideLast,      windowLast,   lastColumn,
                      lastRow, gradientX[W], gradientX[SW], gradientX[TW]};
}

template <typename Walk, typename OnRow> void RasterTriangle::walkEdges(Walk& walker, OnRow onRow) const {
    if (!longEdgeLeft) {
        walker.takeRight(longEdge);
        if (rows[0] < rows[1]) {
            walker.takeLeft(shortEdge[0]);
            walker.walkRows(rows[0], rows[1], onRow);
        }
        if (rows[1] < rows[2]) {
            walker.takeLeft(shortEdge[1]);
            walker.walkRows(rows[1], rows[2], onRow);
        }
    } else {
        walker.takeLeft(longEdge);
        if (rows[0] < rows[1]) {
            walker.takeRight(shortEdge[0]);
            walker.walkRows(rows[0], rows[1], onRow);
        }
        if (rows[1] < rows[2]) {
            walker.takeRight(shortEdge[1]);
            walker.walkRows(rows[1], rows[2], onRow);
        }
    }
}

template <RasterTriangle::Mode M, int Bytes>
bool RasterTriangle::walk(const RasterTarget& target, int fromRow, int toRow) const {
    Walker<M, Bytes> walker{*this, target, spanSource()};
    // Inlined into the walk, so that the stepped edges stay in registers from row to row.
    const auto onRow = [&walker, fromRow, toRow](int y, const RowEdges& row) QUARNEL_INLINED {
        if (y >= fromRow && y < toRow) {
            walker.drawRow(y, row);
        }
    };
    walkEdges(walker, onRow);
    walker.flush();
    return walker.wroteClear;
}

int RasterTriangle::pictureRows(int height, int& first) const {
    // The rows walkRows reaches of each part, clipped as it clips them; both parts together are
    // one run of rows.
    first = 0;
    int count = 0;
    if (!drawable) {
        return 0; // the rows are an older set-up's
    }
    auto part = [height, &first, &count](float fromRow, float toRow) {
        if (!(fromRow < toRow)) {
            return;
        }
        if (fromRow < 0.0f) {
            fromRow = toRow < 0.0f ? toRow : 0.0f;
        }
        const float pictureRows = static_cast<float>(height);
        if (toRow > pictureRows) {
            toRow = pictureRows;
        }
        if (fromRow < toRow) {
            if (count == 0) {
                first = static_cast<int>(fromRow);
            }
            count += static_cast<int>(toRow) - static_cast<int>(fromRow);
        }
    };
    part(rows[0], rows[1]);
    part(rows[1], rows[2]);
    return count;
}

int RasterTriangle::checkpoints(int height, int spacing) const {
    int first = 0;
    const int count = pictureRows(height, first);
    return count > 0 ? (first + count - 1) / spacing - first / spacing + 1 : 0;
}

void RasterTriangle::record(RowEdges* into, int room, int height, int spacing) {
    const RasterTarget picture{nullptr, nullptr, 0, height};
    Walker<Mode::Depth, 3> walker{*this, picture, spanSource()};
    int count = 0;
    int first = 0;
    int kept = 0;
    walkEdges(walker, [&](int y, const RowEdges& row) {
        if (count == 0) {
            first = y;
        }
        if (count == 0 || y % spacing == 0) {
            if (kept < room) {
                into[kept] = row;
            }
            ++kept;
        }
        ++count;
    });
    if (kept > room) {
        return;
    }
    recorded = into;
    recordedFirst = first;
    recordedCount = count;
    recordedSpacing = spacing;
    // The row where the second part's short edge takes over, as walkEdges hands it over: before
    // the picture (or with no first part) every recorded row is the second part's; at or past
    // its bottom (or with no second part) none is.
    if (!(rows[0] < rows[1])) {
        switchRow = INT_MIN;
    } else if (!(rows[1] < rows[2]) || !(rows[1] < static_cast<float>(height))) {
        switchRow = INT_MAX;
    } else {
        switchRow = rows[1] < 0.0f ? INT_MIN : static_cast<int>(rows[1]);
    }
}

template <typename Walk> void RasterTriangle::takeSteps(Walk& walker, int part) const {
    const Edge& left = longEdgeLeft ? longEdge : shortEdge[part];
    const Edge& right = longEdgeLeft ? shortEdge[part] : longEdge;
    walker.leftStep = left.step;
    for (int a = 0; a < 3; ++a) {
        walker.leftAttrStep[a] = left.attrStep[a];
    }
    walker.rightStep = right.step;
}

template <RasterTriangle::Mode M, int Bytes>
bool RasterTriangle::walkRecorded(const RasterTarget& target, int fromRow, int toRow,
                                  const RowEdges* edges) const {
    const int start = std::max(fromRow, recordedFirst);
    const int stop = std::min(toRow, recordedFirst + recordedCount);
    if (start >= stop) {
        return false;
    }
    // From the last kept row at or before the start, stepped on row by row as the walk steps.
    const int spacing = recordedSpacing;
    const int index = start / spacing - recordedFirst / spacing;
    const int kept = index == 0 ? recordedFirst : (recordedFirst / spacing + index) * spacing;
    Walker<M, Bytes> walker{*this, target, spanSource()};
    takeSteps(walker, kept >= switchRow ? 1 : 0);
    RowEdges row = edges[index];
    for (int y = kept; y < stop; ++y) {
        if (y == switchRow && y > kept) {
            // The second part's short edge takes over one side; the other keeps its steps.
            walker.takeEdges(row);
            if (longEdgeLeft) {
                walker.takeRight(shortEdge[1]);
            } else {
                walker.takeLeft(shortEdge[1]);
            }
            row = walker.edges();
        }
        if (y >= start) {
            walker.drawRow(y, row);
        }
        walker.stepRow(row);
    }
    walker.flush();
    return walker.wroteClear;
}

bool RasterTriangle::drawRows(const RasterTarget& target, int fromRow, int toRow, bool underClear) const {
    if (!drawable) {
        return false;
    }
    if (recorded == nullptr) {
        // Not recorded (one thread, or no room in the table): walked from the top, the other
        // rows left out.
        return walkFromTop(target, fromRow, toRow, underClear);
    }
    return byVariant(underClear, [&]<Mode M, int Bytes>() {
        return walkRecorded<M, Bytes>(target, fromRow, toRow, recorded);
    });
}

} // namespace quarnel
