// The span kernels' vector steps, each a named helper over the intrinsics of one instruction set.
// A section is compiled where its kernel's file is built for that set (its own target flags), so
// each kernel file sees its own set's helpers only. Like the plain helpers, they have internal
// linkage: no copy built for a larger set can stand in for another file's.
#pragma once

#include "raster/RasterTarget.h"
#include "raster/RasterTriangle.h"
#include "raster/SpanPixel.h"
#include "raster/Spans.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__aarch64__) && defined(__ARM_NEON)
#define QUARNEL_SIMD_NEON 1
#include <arm_neon.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif
#if defined(__AVX2__)
#include <immintrin.h>
#endif
#if defined(__AVX512VBMI__) && defined(__AVX512VL__) && defined(__AVX512BW__) && defined(__BMI2__)
#define QUARNEL_SIMD_WIDE 1
#endif

namespace quarnel {
namespace {

// The four-lane kernels' steps (SSE2, NEON, SIMD128) share one span (fourLaneSpan), written over
// a lane set: a struct of static helpers with these names, each over its own instruction set.
//   Floats, Mask, Ints, Shift: the vector of four floats, of four lane masks, of four integers, and
//       the surface's width shift as the set's shifts take it;
//   splat(x): x in every lane; lanes(a, b, c, d): the four given; shiftBy(n): the shift n;
//   add, divide: lane by lane; transpose(a, b, c, d): four vectors turned about their diagonal;
//   load(p), store(p, v): four floats (or integers) from and to memory, unaligned;
//   clearLanes(stored): the lanes (one bit each) whose depth entry holds the clear value;
//   passes(stored, z): the lanes whose depth entry is greater than or equal to z (NaN: not);
//   bits(mask): one bit a lane (lane k: bit k);
//   storeWhere(p, pass, bits, z, stored): z where pass is set, stored elsewhere, to memory;
//   equalLanes(pass, z, clear): not 0 where a lane of pass has z equal to clear;
//   texelIndex(z, sw, tw, lastColumn, lastRow, shift): texel indices as the plain loop makes them;
//   allAtMost(index, last): whether every lane's index is at most last.

#if defined(__SSE2__)
// The four-lane steps in SSE2.
struct Sse2Lanes {
    using Floats = __m128;
    using Mask = __m128;
    using Ints = __m128i;
    using Shift = __m128i;

    // x in every lane.
    [[gnu::always_inline]] static Floats splat(float x) { return _mm_set1_ps(x); }
    // n in every lane.
    [[gnu::always_inline]] static Ints splat(int n) { return _mm_set1_epi32(n); }
    // The lanes a, b, c, d, in that order.
    [[gnu::always_inline]] static Floats lanes(float a, float b, float c, float d) { return _mm_setr_ps(a, b, c, d); }
    // A shift by n bits as the shifts take it.
    [[gnu::always_inline]] static Shift shiftBy(int n) { return _mm_cvtsi32_si128(n); }
    // a + b lane by lane.
    [[gnu::always_inline]] static Floats add(Floats a, Floats b) { return _mm_add_ps(a, b); }
    // a / b lane by lane.
    [[gnu::always_inline]] static Floats divide(Floats a, Floats b) { return _mm_div_ps(a, b); }
    // Four vectors of four lanes turned about their diagonal.
    [[gnu::always_inline]] static void transpose(Floats& a, Floats& b, Floats& c, Floats& d) {
        _MM_TRANSPOSE4_PS(a, b, c, d);
    }
    // Four floats from p on (any alignment).
    [[gnu::always_inline]] static Floats load(const float* p) { return _mm_loadu_ps(p); }
    // Four floats to p on (any alignment).
    [[gnu::always_inline]] static void store(float* p, Floats v) { _mm_storeu_ps(p, v); }
    // Four integers to p on (any alignment).
    [[gnu::always_inline]] static void store(int* p, Ints v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    // The lanes (one bit each) whose depth entry holds the clear value.
    [[gnu::always_inline]] static int clearLanes(Floats stored) {
        const __m128i clearBits = _mm_set1_epi32(static_cast<int>(RasterTriangle::clearBits));
        return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(stored), clearBits)));
    }
    // The lanes whose depth entry is greater than or equal to z (NaN: not).
    [[gnu::always_inline]] static Mask passes(Floats stored, Floats z) { return _mm_cmpge_ps(stored, z); }
    // One bit a lane (lane k: bit k) of a mask of whole lanes.
    [[gnu::always_inline]] static int bits(Mask mask) { return _mm_movemask_ps(mask); }
    // z where pass is set and stored elsewhere, to p on; `laneBits` is bits(pass).
    [[gnu::always_inline]] static void storeWhere(float* p, Mask pass, int laneBits, Floats z, Floats stored) {
        _mm_storeu_ps(p, laneBits == 0xF ? z : _mm_or_ps(_mm_and_ps(pass, z), _mm_andnot_ps(pass, stored)));
    }
    // Not 0 where a lane of pass has z equal to clear.
    [[gnu::always_inline]] static int equalLanes(Mask pass, Floats z, Floats clear) {
        return _mm_movemask_ps(_mm_and_ps(pass, _mm_cmpeq_ps(z, clear)));
    }
    // Four lanes of texel column s = z * sw and row t = z * tw, clamped to the surface as the plain
    // loop clamps them (maxps and minps pick as its comparisons do, NaN going to 0), truncated, and
    // made into texel indices (row shifted by the surface's width shift, plus column).
    [[gnu::always_inline]] static Ints texelIndex(Floats z, Floats sw, Floats tw, Floats lastColumn, Floats lastRow,
                                                  Shift shift) {
        const __m128 zero = _mm_setzero_ps();
        const __m128 s = _mm_min_ps(_mm_max_ps(_mm_mul_ps(z, sw), zero), lastColumn);
        const __m128 t = _mm_min_ps(_mm_max_ps(_mm_mul_ps(z, tw), zero), lastRow);
        return _mm_add_epi32(_mm_sll_epi32(_mm_cvttps_epi32(t), shift), _mm_cvttps_epi32(s));
    }
    // Whether every lane's texel index is at most `last`.
    [[gnu::always_inline]] static bool allAtMost(Ints index, Ints last) {
        return _mm_movemask_epi8(_mm_cmpgt_epi32(index, last)) == 0;
    }
};
#endif

#if defined(QUARNEL_SIMD_NEON)
// The four-lane steps in NEON.
struct NeonLanes {
    using Floats = float32x4_t;
    using Mask = uint32x4_t;
    using Ints = int32x4_t;
    using Shift = int32x4_t;

    // x in every lane.
    [[gnu::always_inline]] static Floats splat(float x) { return vdupq_n_f32(x); }
    // n in every lane.
    [[gnu::always_inline]] static Ints splat(int n) { return vdupq_n_s32(n); }
    // The lanes a, b, c, d, in that order.
    [[gnu::always_inline]] static Floats lanes(float a, float b, float c, float d) { return Floats{a, b, c, d}; }
    // A shift by n bits as the shifts take it.
    [[gnu::always_inline]] static Shift shiftBy(int n) { return vdupq_n_s32(n); }
    // a + b lane by lane.
    [[gnu::always_inline]] static Floats add(Floats a, Floats b) { return vaddq_f32(a, b); }
    // a / b lane by lane.
    [[gnu::always_inline]] static Floats divide(Floats a, Floats b) { return vdivq_f32(a, b); }
    // Four vectors of four lanes turned about their diagonal.
    [[gnu::always_inline]] static void transpose(Floats& a, Floats& b, Floats& c, Floats& d) {
        const float32x4_t ab0 = vtrn1q_f32(a, b);
        const float32x4_t ab1 = vtrn2q_f32(a, b);
        const float32x4_t cd0 = vtrn1q_f32(c, d);
        const float32x4_t cd1 = vtrn2q_f32(c, d);
        a = vreinterpretq_f32_f64(vtrn1q_f64(vreinterpretq_f64_f32(ab0), vreinterpretq_f64_f32(cd0)));
        b = vreinterpretq_f32_f64(vtrn1q_f64(vreinterpretq_f64_f32(ab1), vreinterpretq_f64_f32(cd1)));
        c = vreinterpretq_f32_f64(vtrn2q_f64(vreinterpretq_f64_f32(ab0), vreinterpretq_f64_f32(cd0)));
        d = vreinterpretq_f32_f64(vtrn2q_f64(vreinterpretq_f64_f32(ab1), vreinterpretq_f64_f32(cd1)));
    }
    // Four floats from p on.
    [[gnu::always_inline]] static Floats load(const float* p) { return vld1q_f32(p); }
    // Four floats to p on.
    [[gnu::always_inline]] static void store(float* p, Floats v) { vst1q_f32(p, v); }
    // Four integers to p on.
    [[gnu::always_inline]] static void store(int* p, Ints v) { vst1q_s32(p, v); }
    // One bit a lane (lane k: bit k) of a mask of whole lanes.
    [[gnu::always_inline]] static int bits(Mask mask) {
        const uint32x4_t laneBits = {1u, 2u, 4u, 8u};
        return static_cast<int>(vaddvq_u32(vandq_u32(mask, laneBits)));
    }
    // The lanes (one bit each) whose depth entry holds the clear value.
    [[gnu::always_inline]] static int clearLanes(Floats stored) {
        return bits(vceqq_u32(vreinterpretq_u32_f32(stored), vdupq_n_u32(RasterTriangle::clearBits)));
    }
    // The lanes whose depth entry is greater than or equal to z (NaN: not).
    [[gnu::always_inline]] static Mask passes(Floats stored, Floats z) { return vcgeq_f32(stored, z); }
    // z where pass is set and stored elsewhere, to p on.
    [[gnu::always_inline]] static void storeWhere(float* p, Mask pass, int, Floats z, Floats stored) {
        vst1q_f32(p, vbslq_f32(pass, z, stored));
    }
    // Not 0 where a lane of pass has z equal to clear.
    [[gnu::always_inline]] static int equalLanes(Mask pass, Floats z, Floats clear) {
        return vmaxvq_u32(vandq_u32(pass, vceqq_f32(z, clear))) != 0;
    }
    // Four lanes of x clamped to 0 .. last as the plain loop clamps it: not above 0 (NaN included)
    // gives 0, not below last gives last. (NEON's max and min would keep a NaN.)
    [[gnu::always_inline]] static Floats clamp(Floats x, Floats last) {
        const float32x4_t zero = vdupq_n_f32(0.0f);
        x = vbslq_f32(vcgtq_f32(x, zero), x, zero);
        return vbslq_f32(vcltq_f32(x, last), x, last);
    }
    // Four lanes of texel indices: s = z * sw and t = z * tw clamped to the surface, truncated, the
    // row shifted by the surface's width shift, plus the column.
    [[gnu::always_inline]] static Ints texelIndex(Floats z, Floats sw, Floats tw, Floats lastColumn, Floats lastRow,
                                                  Shift shift) {
        const int32x4_t s = vcvtq_s32_f32(clamp(vmulq_f32(z, sw), lastColumn));
        const int32x4_t t = vcvtq_s32_f32(clamp(vmulq_f32(z, tw), lastRow));
        return vaddq_s32(vshlq_s32(t, shift), s);
    }
    // Whether every lane's texel index is at most `last`.
    [[gnu::always_inline]] static bool allAtMost(Ints index, Ints last) {
        return vmaxvq_u32(vcgtq_s32(index, last)) == 0;
    }
};
#endif

#if defined(__wasm_simd128__)
// The four-lane steps in WebAssembly SIMD.
struct Simd128Lanes {
    using Floats = v128_t;
    using Mask = v128_t;
    using Ints = v128_t;
    using Shift = std::uint32_t;

    // x in every lane.
    [[gnu::always_inline]] static Floats splat(float x) { return wasm_f32x4_splat(x); }
    // n in every lane.
    [[gnu::always_inline]] static Ints splat(int n) { return wasm_i32x4_splat(n); }
    // The lanes a, b, c, d, in that order.
    [[gnu::always_inline]] static Floats lanes(float a, float b, float c, float d) {
        return wasm_f32x4_make(a, b, c, d);
    }
    // A shift by n bits as the shifts take it.
    [[gnu::always_inline]] static Shift shiftBy(int n) { return static_cast<std::uint32_t>(n); }
    // a + b lane by lane.
    [[gnu::always_inline]] static Floats add(Floats a, Floats b) { return wasm_f32x4_add(a, b); }
    // a / b lane by lane.
    [[gnu::always_inline]] static Floats divide(Floats a, Floats b) { return wasm_f32x4_div(a, b); }
    // Four vectors of four lanes turned about their diagonal.
    [[gnu::always_inline]] static void transpose(Floats& a, Floats& b, Floats& c, Floats& d) {
        const v128_t ab0 = wasm_i32x4_shuffle(a, b, 0, 4, 1, 5);
        const v128_t ab1 = wasm_i32x4_shuffle(a, b, 2, 6, 3, 7);
        const v128_t cd0 = wasm_i32x4_shuffle(c, d, 0, 4, 1, 5);
        const v128_t cd1 = wasm_i32x4_shuffle(c, d, 2, 6, 3, 7);
        a = wasm_i64x2_shuffle(ab0, cd0, 0, 2);
        b = wasm_i64x2_shuffle(ab0, cd0, 1, 3);
        c = wasm_i64x2_shuffle(ab1, cd1, 0, 2);
        d = wasm_i64x2_shuffle(ab1, cd1, 1, 3);
    }
    // Four floats from p on.
    [[gnu::always_inline]] static Floats load(const float* p) { return wasm_v128_load(p); }
    // Four floats (or integers) to p on.
    [[gnu::always_inline]] static void store(void* p, v128_t v) { wasm_v128_store(p, v); }
    // The lanes (one bit each) whose depth entry holds the clear value.
    [[gnu::always_inline]] static int clearLanes(Floats stored) {
        return bits(wasm_i32x4_eq(stored, wasm_u32x4_splat(RasterTriangle::clearBits)));
    }
    // The lanes whose depth entry is greater than or equal to z (NaN: not).
    [[gnu::always_inline]] static Mask passes(Floats stored, Floats z) { return wasm_f32x4_ge(stored, z); }
    // One bit a lane (lane k: bit k) of a mask of whole lanes.
    [[gnu::always_inline]] static int bits(Mask mask) { return static_cast<int>(wasm_i32x4_bitmask(mask)); }
    // z where pass is set and stored elsewhere, to p on.
    [[gnu::always_inline]] static void storeWhere(float* p, Mask pass, int, Floats z, Floats stored) {
        wasm_v128_store(p, wasm_v128_bitselect(z, stored, pass));
    }
    // Not 0 where a lane of pass has z equal to clear.
    [[gnu::always_inline]] static int equalLanes(Mask pass, Floats z, Floats clear) {
        return wasm_v128_any_true(wasm_v128_and(pass, wasm_f32x4_eq(z, clear)));
    }
    // Four lanes of x clamped to 0 .. last as the plain loop clamps it: not above 0 (NaN included)
    // gives 0, not below last gives last.
    [[gnu::always_inline]] static Floats clamp(Floats x, Floats last) {
        const v128_t zero = wasm_f32x4_splat(0.0f);
        x = wasm_v128_bitselect(x, zero, wasm_f32x4_gt(x, zero));
        return wasm_v128_bitselect(x, last, wasm_f32x4_lt(x, last));
    }
    // Four lanes of texel indices: s = z * sw and t = z * tw clamped to the surface, truncated, the
    // row shifted by the surface's width shift, plus the column.
    [[gnu::always_inline]] static Ints texelIndex(Floats z, Floats sw, Floats tw, Floats lastColumn, Floats lastRow,
                                                  Shift shift) {
        const v128_t s = wasm_i32x4_trunc_sat_f32x4(clamp(wasm_f32x4_mul(z, sw), lastColumn));
        const v128_t t = wasm_i32x4_trunc_sat_f32x4(clamp(wasm_f32x4_mul(z, tw), lastRow));
        return wasm_i32x4_add(wasm_i32x4_shl(t, shift), s);
    }
    // Whether every lane's texel index is at most `last`.
    [[gnu::always_inline]] static bool allAtMost(Ints index, Ints last) {
        return !wasm_v128_any_true(wasm_i32x4_gt(index, last));
    }
};
#endif

// One span of a four-lane kernel over the lane set L: w, s * w and t * w stepped one pixel after
// the other exactly as the plain loop steps them, four pixels then sharing one divide, multiply,
// clamp, truncation and depth test (no fused operations); the rest of the span one pixel at a
// time. Returns whether a depth equal to the clear value was written.
template <typename L, Mode M, int Bytes>
[[gnu::always_inline]] inline bool fourLaneSpan(const SpanSource& src, const RasterTarget& target, const RowSpan& row) {
    using Floats = typename L::Floats;
    constexpr int frameBytes = RasterTarget::frameBytes;
    std::uint8_t* out = target.frameBuffer + frameBytes * row.pixel;
    float* depth = target.depthBuffer + row.pixel;
    const int count = row.count;
    int wroteClear = 0;
    int i = 0;
    const Floats one = L::splat(1.0f);
    const Floats lastColumn = L::splat(src.lastColumn);
    const Floats lastRow = L::splat(src.lastRow);
    const Floats clear = L::splat(RasterTriangle::clearDepth);
    const typename L::Shift shift = L::shiftBy(src.widthShift);
    const typename L::Ints wideLast = L::splat(src.wideLast);
    // w, s * w and t * w side by side in one register: one addition steps all three a pixel on,
    // each lane exactly as its own scalar addition would.
    const Floats step = L::lanes(src.wStep, src.swStep, src.twStep, 0.0f);
    Floats next = L::lanes(row.w, row.sw, row.tw, 0.0f);
    for (; i + 4 <= count; i += 4) {
        Floats ws = next;
        Floats sws = L::add(ws, step);
        Floats tws = L::add(sws, step);
        Floats fourth = L::add(tws, step);
        next = L::add(fourth, step);
        // From a register per pixel to a register per value: w, s * w, t * w of the four pixels.
        L::transpose(ws, sws, tws, fourth);
        int lanes = 0xF;
        if constexpr (M == Mode::UnderClear) {
            // The sky under the tiles: four covered pixels need no texel at all.
            lanes = L::clearLanes(L::load(depth + i));
            if (lanes == 0) {
                continue;
            }
        }
        const Floats z = L::divide(one, ws);
        const typename L::Ints index = L::texelIndex(z, sws, tws, lastColumn, lastRow, shift);
        alignas(16) int texelIndex[4];
        L::store(texelIndex, index);
        if constexpr (M == Mode::Depth || M == Mode::Masked) {
            const Floats stored = L::load(depth + i);
            const typename L::Mask pass = L::passes(stored, z);
            lanes = L::bits(pass);
            if constexpr (M == Mode::Depth) {
                if (lanes == 0) {
                    continue;
                }
                L::storeWhere(depth + i, pass, lanes, z, stored);
                wroteClear |= L::equalLanes(pass, z, clear);
            }
        }
        alignas(16) float zv[4];
        if constexpr (M == Mode::Masked) {
            L::store(zv, z);
        }
        const bool whole = M != Mode::Masked && L::allAtMost(index, wideLast);
        wroteClear |= writeFour<M, Bytes>(src, out + frameBytes * i, depth + i, lanes, whole, texelIndex, zv);
    }
    alignas(16) float carried[4];
    L::store(carried, next);
    return scalarPixels<M, Bytes>(src, target, row, i, carried[0], carried[1], carried[2]) || wroteClear != 0;
}

#if defined(__AVX2__)
constexpr int lanes8 = RowBatch::rows; // rows of a batch, and pixels of a row, a step

// Eight vectors of eight lanes turned about their diagonal: lane k of vector j becomes lane j of
// vector k.
inline void transpose8(__m256 (&v)[8]) {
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

// Truncation toward zero of eight lanes, kept as floats.
inline __m256 truncate8(__m256 x) {
    return _mm256_round_ps(x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

// The highest texel row texelOffset8 takes: its rows and columns pass through 16-bit lanes.
constexpr float lastWordRow = 32767.0f;

// `Bytes` in the upper half of each 32-bit lane and the surface's bytes per row in the lower, the
// factors texelOffset8 multiplies a texel's column and row by (3 or 4 bytes shifted by at most
// 9 fit 16 bits).
template <int Bytes> inline __m256i rowAndTexelBytes(int widthShift) {
    return _mm256_set1_epi32(Bytes << 16 | Bytes << widthShift);
}

// Eight lanes of texel byte offsets: s = z * sw and t = z * tw clamped to the surface as the plain
// loop clamps them, truncated, and made into byte offsets, t times the row's bytes plus s times
// the texel's. minps keeps a NaN where it is the second operand, and truncating a NaN or anything
// outside 32 bits gives the least 32-bit integer; packing to unsigned 16 bits then makes it, and
// everything not above 0, the 0 the plain loop gives. (The surface's last row must be at most
// lastWordRow, so that the multiply-add takes the halves as positive; its last column is at most
// 511.)
inline __m256i texelOffset8(__m256 z, __m256 sw, __m256 tw, __m256 lastColumn, __m256 lastRow,
                            __m256i rowAndTexel) {
    const __m256i s = _mm256_cvttps_epi32(_mm256_min_ps(lastColumn, _mm256_mul_ps(z, sw)));
    const __m256i t = _mm256_cvttps_epi32(_mm256_min_ps(lastRow, _mm256_mul_ps(z, tw)));
    // Each lane's row and column side by side in 16-bit halves, in lane order.
    const __m256i pairs = _mm256_shuffle_epi8(_mm256_packus_epi32(t, s),
                                              _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15,
                                                               0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15));
    return _mm256_madd_epi16(pairs, rowAndTexel);
}

// Eight 4-byte texels made into the eight pixels' 24 frame bytes in a row: each texel's first
// three bytes together, then the two halves joined.
inline __m256i packBgr(__m256i texel) {
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6,
                                          8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    return _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(texel, pack), join);
}

// The attributes of eight rows at their next pixel, a lane a row.
struct LaneAttributes {
    __m256 w, sw, tw;
};

// The lanes whose w is at most 2^-33, the only ones whose z = 1 / w can equal the clear value.
inline __m256 clearSeenAt(__m256 w) {
    static_assert(RasterTriangle::clearDepth > 0x1p33f);
    return _mm256_cmp_ps(w, _mm256_set1_ps(0x1p-33f), _CMP_LE_OQ);
}

// The next eight pixels of every row: z[j] and offsets[j] of pixel j (integers, kept in float
// vectors for the transpose), a lane a row, the rows' attributes stepped eight pixels on as the
// plain loop steps them. With Range, the lowest and the
// highest offset of every row's eight. For the modes that write depth, `clearSeen` gathers the
// lanes that may have a z equal to the clear value: a row's w runs one way along its pixels (each
// step adds the same amount, and rounding keeps the order), so every w of the eight lies between
// the w before them and the w after them, and only a w of at most 2^-33 has a reciprocal as large
// as the clear value. The lanes whose w after the eight is so are gathered here; those whose w
// before the first step is, by the caller (clearSeenAt).
template <Mode M, int Bytes, bool Range>
[[gnu::always_inline]] inline void texelColumns8(const SpanSource& src, LaneAttributes& rows, __m256 (&z)[lanes8],
                                                 __m256 (&offsets)[lanes8], __m256& clearSeen, __m256i& lowest,
                                                 __m256i& highest) {
    const __m256 wStep = _mm256_set1_ps(src.wStep);
    const __m256 swStep = _mm256_set1_ps(src.swStep);
    const __m256 twStep = _mm256_set1_ps(src.twStep);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 lastColumn = _mm256_set1_ps(src.lastColumn);
    const __m256 lastRow = _mm256_set1_ps(src.lastRow);
    const __m256i rowAndTexel = rowAndTexelBytes<Bytes>(src.widthShift);
    lowest = _mm256_set1_epi32(-1);
    highest = _mm256_setzero_si256();
#pragma GCC unroll 8
    for (int j = 0; j < lanes8; ++j) {
        z[j] = _mm256_div_ps(one, rows.w);
        const __m256i offset = texelOffset8(z[j], rows.sw, rows.tw, lastColumn, lastRow, rowAndTexel);
        if constexpr (Range) {
            lowest = _mm256_min_epu32(lowest, offset);
            highest = _mm256_max_epu32(highest, offset);
        }
        offsets[j] = _mm256_castsi256_ps(offset);
        rows.w = _mm256_add_ps(rows.w, wStep);
        rows.sw = _mm256_add_ps(rows.sw, swStep);
        rows.tw = _mm256_add_ps(rows.tw, twStep);
    }
    if constexpr (M == Mode::Depth || M == Mode::Masked) {
        clearSeen = _mm256_or_ps(clearSeen, clearSeenAt(rows.w));
    }
}

// The first n lanes of eight (n from 0 to 8), all bits set in each.
inline __m256i firstLanes8(int n) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Stores eight pixels' 24 frame bytes (packBgr's) at `out`.
inline void storeBgr24(std::uint8_t* out, __m256i bytes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(bytes, 1));
}

// Stores eight pixels' 24 frame bytes (packBgr's) at `out` for the lanes of `pixels` (a mask of
// whole lanes); elsewhere the bytes already there are written back unchanged. Reads and writes
// exactly those 24 bytes.
[[gnu::always_inline]] inline void blendBgr24(std::uint8_t* out, __m256i bytes, __m256 pixels) {
    const __m256i keep = packBgr(_mm256_castps_si256(pixels));
    const __m128i oldLow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
    const __m128i oldHigh = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(out + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_blendv_epi8(oldLow, _mm256_castsi256_si128(bytes), _mm256_castsi256_si128(keep)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm_blendv_epi8(oldHigh, _mm256_extracti128_si256(bytes, 1),
                                                                          _mm256_extracti128_si256(keep, 1)));
}

// n in every lane of eight.
[[gnu::always_inline]] inline __m256i broadcast8(int n) {
    return _mm256_set1_epi32(n);
}

// All eight lanes of a mask set.
[[gnu::always_inline]] inline __m256 allLanes8() {
    return _mm256_castsi256_ps(_mm256_set1_epi32(-1));
}

// Eight lanes of 0.
[[gnu::always_inline]] inline __m256 zeros8() {
    return _mm256_setzero_ps();
}

// One bit a lane (lane k: bit k) of a mask of whole lanes.
[[gnu::always_inline]] inline int laneBits8(__m256 mask) {
    return _mm256_movemask_ps(mask);
}

// One bit a lane (lane k: bit k) of a mask of whole lanes.
[[gnu::always_inline]] inline int laneBits8(__m256i mask) {
    return _mm256_movemask_ps(_mm256_castsi256_ps(mask));
}

// Stores the eight lanes at `to` (32-byte aligned).
[[gnu::always_inline]] inline void storeLanes8(int* to, __m256i lanes) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(to), lanes);
}

// The eight depth entries from `depth` on.
[[gnu::always_inline]] inline __m256 loadDepths8(const float* depth) {
    return _mm256_loadu_ps(depth);
}

// The depth entries of a row's last pixels, the first lanes (firstLanes8) from `depth` on; 0 in
// the other lanes, whose entries are not read.
[[gnu::always_inline]] inline __m256 loadFirstDepths8(const float* depth, __m256i first) {
    return _mm256_maskload_ps(depth, first);
}

// The depth test of eight pixels: the lanes whose depth entry is greater than or equal to z (a
// NaN on either side fails).
[[gnu::always_inline]] inline __m256 depthPasses8(__m256 stored, __m256 z) {
    return _mm256_cmp_ps(stored, z, _CMP_GE_OQ);
}

// The lanes whose depth entry holds the clear value, bit for bit.
[[gnu::always_inline]] inline __m256 clearLanes8(__m256 stored) {
    const __m256i clearBits = _mm256_set1_epi32(static_cast<int>(RasterTriangle::clearBits));
    return _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_castps_si256(stored), clearBits));
}

// The lanes of `pixels` whose texel's fourth byte is exactly 1 (not transparent).
[[gnu::always_inline]] inline __m256 opaqueLanes8(__m256 pixels, __m256i texel) {
    return _mm256_and_ps(pixels,
                         _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_srli_epi32(texel, 24), _mm256_set1_epi32(1))));
}

// Stores the eight depths z from `depth` on.
[[gnu::always_inline]] inline void storeDepths8(float* depth, __m256 z) {
    _mm256_storeu_ps(depth, z);
}

// The depth store where pixels pass: z in the lanes of `pixels`, `stored` (the entries' old
// values) in the others, all eight written.
[[gnu::always_inline]] inline void storeDepthsWhere8(float* depth, __m256 pixels, __m256 z, __m256 stored) {
    _mm256_storeu_ps(depth, _mm256_blendv_ps(stored, z, pixels));
}

// Stores the depths z of a row's last pixels, the first lanes (firstLanes8) from `depth` on; the
// other entries are not touched.
[[gnu::always_inline]] inline void storeFirstDepths8(float* depth, __m256i first, __m256 z) {
    _mm256_maskstore_ps(depth, first, z);
}

// The rows (one bit each, lane k: bit k) whose highest texel offset is above `last`.
[[gnu::always_inline]] inline unsigned rowsAbove8(__m256i highest, __m256i last) {
    return static_cast<unsigned>(laneBits8(_mm256_cmpgt_epi32(highest, last)));
}

// Each row's span as the plain walker sets it up, a lane a row: the attributes at its next pixel
// and where its pixels start in both buffers.
struct RowLanes {
    LaneAttributes at;             // at the next pixel of each row; 1, 0, 0 in rows with no span
    alignas(32) int counts[lanes8]; // pixels of each row's span (0: none)
    float* depths[lanes8];          // each row's first pixel in the depth buffer
    std::uint8_t* frames[lanes8];   // and in the frame buffer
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
    const __m256i counts = _mm256_sub_epi32(lastColumn, firstColumn);
    _mm256_store_si256(reinterpret_cast<__m256i*>(rows.counts), counts);
    rows.at.w = _mm256_blendv_ps(one, w, drawn);
    rows.at.sw = _mm256_and_ps(drawn, sw);
    rows.at.tw = _mm256_and_ps(drawn, tw);
    // The most of the counts (none below 0), every lane compared with the others in three steps.
    __m256i most = _mm256_max_epi32(counts, _mm256_permute2x128_si256(counts, counts, 1));
    most = _mm256_max_epi32(most, _mm256_shuffle_epi32(most, 0x4E));
    most = _mm256_max_epi32(most, _mm256_shuffle_epi32(most, 0xB1));
    rows.longest = _mm256_cvtsi256_si32(most);
    // Each used row's first pixel, (height - 1 - y) * width + its first column, in 64-bit lanes
    // (0 in the rows past n), and from it the row's places in both buffers.
    const __m256i fromTop = _mm256_and_si256(
        _mm256_castps_si256(used), _mm256_sub_epi32(_mm256_set1_epi32(target.height - 1),
                                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(batch.y))));
    const __m256i columnsAcross = _mm256_set1_epi64x(target.width);
    const __m256i depthBase = _mm256_set1_epi64x(reinterpret_cast<std::intptr_t>(target.depthBuffer));
    const __m256i frameBase = _mm256_set1_epi64x(reinterpret_cast<std::intptr_t>(target.frameBuffer));
    static_assert(sizeof(float*) == 8 && sizeof(float) == 4 && RasterTarget::frameBytes == 3);
    for (int half = 0; half < 2; ++half) {
        const __m128i top = half == 0 ? _mm256_castsi256_si128(fromTop) : _mm256_extracti128_si256(fromTop, 1);
        const __m128i first =
            half == 0 ? _mm256_castsi256_si128(firstColumn) : _mm256_extracti128_si256(firstColumn, 1);
        const __m256i pixel = _mm256_add_epi64(_mm256_mul_epi32(_mm256_cvtepi32_epi64(top), columnsAcross),
                                               _mm256_cvtepi32_epi64(first));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows.depths + 4 * half),
                            _mm256_add_epi64(depthBase, _mm256_slli_epi64(pixel, 2)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows.frames + 4 * half),
                            _mm256_add_epi64(frameBase, _mm256_add_epi64(pixel, _mm256_slli_epi64(pixel, 1))));
    }
}

// The eight-lane kernels' walk over a batch: the rows' spans set up in lanes, then eight pixels of
// every row a step: their columns (texelColumns8), columns(lowest, highest) on the step's offset
// range (with Range), and for every row k with pixels left from pixel i, row(k, out, depth, left,
// z, offsets) with that row's eight: z in a vector, and the texel byte offsets in a vector too or,
// with ByLoads, in memory lanes8 apart (pixel j at offsets[lanes8 * j]), as plain loads want them.
// Returns whether a z equal to the clear value was computed, written or not (the caller then
// redraws in the first order, which gives the same bytes whether or not it was).
template <Mode M, int Bytes, bool Range, bool ByLoads, typename Columns, typename Row>
[[gnu::always_inline]] inline bool eightLaneRows(const SpanSource& src, const RasterTarget& target,
                                                 const RowBatch& batch, int n, Columns columns, Row row) {
    if (src.lastRow > lastWordRow) [[unlikely]] {
        // Texel rows that texelOffset8 cannot take: the plain kernel's rows.
        return scalarSpans.find(M, Bytes)(src, target, batch, n);
    }
    RowLanes rows;
    setUpLanes(src, target, batch, n, rows);
    __m256 clearSeen = M == Mode::Depth || M == Mode::Masked ? clearSeenAt(rows.at.w) : _mm256_setzero_ps();
    for (int i = 0; i < rows.longest; i += lanes8) {
        __m256 z[lanes8];
        __m256 offsets[lanes8]; // of each pixel's texel in the surface's bytes
        __m256i lowest, highest;
        texelColumns8<M, Bytes, Range>(src, rows.at, z, offsets, clearSeen, lowest, highest);
        columns(lowest, highest);
        // From a vector per pixel (a lane per row) to a vector per row (a lane per pixel).
        transpose8(z);
        if constexpr (ByLoads) {
            alignas(32) int byRow[lanes8][lanes8]; // [pixel][row]
#pragma GCC unroll 8
            for (int j = 0; j < lanes8; ++j) {
                _mm256_store_ps(reinterpret_cast<float*>(byRow[j]), offsets[j]);
            }
            // (Kept a loop: written out eight times, each row's tail paths slow the whole.)
            for (int k = 0; k < lanes8; ++k) {
                const int left = rows.counts[k] - i;
                if (left > 0) {
                    row(k, rows.frames[k] + RasterTarget::frameBytes * i, rows.depths[k] + i, left, z[k],
                        &byRow[0][k]);
                }
            }
        } else {
            transpose8(offsets);
            // Written out: each row's pointers and lane then come from fixed places.
#pragma GCC unroll 8
            for (int k = 0; k < lanes8; ++k) {
                const int left = rows.counts[k] - i;
                if (left > 0) {
                    row(k, rows.frames[k] + RasterTarget::frameBytes * i, rows.depths[k] + i, left, z[k],
                        _mm256_castps_si256(offsets[k]));
                }
            }
        }
    }
    return _mm256_movemask_ps(clearSeen) != 0;
}

// The first `count` (1 to 7) of eight texels at byte offsets lanes8 apart in memory copied as
// 3-byte pixels to `out`: the texels read (each offset must lie within the surface) and stored as
// four bytes in turn, those from the last pixel on into `spare` instead (the compiler may make
// that a branch), then the last pixel's three bytes as two and one.
inline void copyFewTexels(std::uint8_t* out, const std::uint8_t* texels, const int* offset, int count,
                          std::uint8_t (&spare)[4]) {
#pragma GCC unroll 8
    for (int j = 0; j < lanes8 - 1; ++j) {
        std::uint32_t texel;
        std::memcpy(&texel, texels + static_cast<std::uint32_t>(offset[lanes8 * j]), 4);
        std::memcpy(j + 1 < count ? out + RasterTarget::frameBytes * j : spare, &texel, 4);
    }
    const int last = count - 1;
    std::uint8_t* to = out + RasterTarget::frameBytes * last;
    const std::uint8_t* texel = texels + static_cast<std::uint32_t>(offset[lanes8 * last]);
    std::memcpy(to, texel, 2);
    to[2] = texel[2];
}

// The four bytes at each of eight byte offsets lanes8 apart in memory, read by plain loads, as
// the lanes of one vector.
inline __m256i texelsByLoads8(const std::uint8_t* texels, const int* offset) {
    int texel[lanes8];
#pragma GCC unroll 8
    for (int j = 0; j < lanes8; ++j) {
        std::memcpy(&texel[j], texels + static_cast<std::uint32_t>(offset[lanes8 * j]), 4);
    }
    __m128i low = _mm_cvtsi32_si128(texel[0]);
    __m128i high = _mm_cvtsi32_si128(texel[4]);
    low = _mm_insert_epi32(low, texel[1], 1);
    high = _mm_insert_epi32(high, texel[5], 1);
    low = _mm_insert_epi32(low, texel[2], 2);
    high = _mm_insert_epi32(high, texel[6], 2);
    low = _mm_insert_epi32(low, texel[3], 3);
    high = _mm_insert_epi32(high, texel[7], 3);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Up to eight pixels of one row, one at a time, the texels at byte offsets lanes8 apart in memory.
template <Mode M>
inline void pixelByPixelAt(const std::uint8_t* texels, std::uint8_t* out, float* depth, int count, __m256 z,
                           const int* offset) {
    alignas(32) float zs[lanes8];
    _mm256_store_ps(zs, z);
    for (int j = 0; j < count; ++j) {
        putPixel<M>(out + RasterTarget::frameBytes * j, depth + j, zs[j], texels + offset[lanes8 * j]);
    }
}

// Up to eight pixels of one row, one at a time, the texels at the given byte offsets.
template <Mode M>
inline void pixelByPixel8(const std::uint8_t* texels, std::uint8_t* out, float* depth, int count, __m256 z,
                          __m256i offset) {
    alignas(32) float zs[lanes8];
    alignas(32) int texelOffsets[lanes8];
    _mm256_store_ps(zs, z);
    _mm256_store_si256(reinterpret_cast<__m256i*>(texelOffsets), offset);
    for (int j = 0; j < count; ++j) {
        putPixel<M>(out + RasterTarget::frameBytes * j, depth + j, zs[j], texels + texelOffsets[j]);
    }
}
#endif

#if defined(QUARNEL_SIMD_WIDE)
// The first n lanes of eight (n from 0 to 8).
inline __mmask8 firstLanes(int n) {
    return static_cast<__mmask8>(_bzhi_u32(0xFFu, static_cast<unsigned>(n)));
}

// The frame buffer bytes a masked BGR store writes for each set of eight pixels: three a pixel.
constexpr auto bgrByteMasks = [] {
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

// GCC 12's casts between 256- and 512-bit vectors read an undefined vector, which it then warns of.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// The 24 frame bytes of eight 3-byte texels at byte offsets `offset` from `texels` that all lie
// within the window of windowBytes from byte `base`: two loads and one byte permute, where a
// gather takes several times as long.
inline __m256i texelsByWindow(const std::uint8_t* texels, int base, __m256i offset) {
    const std::uint8_t* window = texels + base;
    const __m256i within = _mm256_sub_epi32(offset, _mm256_set1_epi32(base));
    // Each pixel's offset byte put under its three frame bytes, and 0, 1, 2 added.
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, 16, 16, 16, 20, 20, 20, 24, 24,
                                            24, 28, 28, 28, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i threeBytes = _mm256_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0,
                                                1, 2, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i picks = _mm256_add_epi8(_mm256_maskz_permutexvar_epi8(~0u, spread, within), threeBytes);
    return _mm512_castsi512_si256(_mm512_permutex2var_epi8(_mm512_loadu_si512(window), _mm512_castsi256_si512(picks),
                                                           _mm512_loadu_si512(window + SpanSource::windowBytes / 2)));
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// The four bytes at each lane's byte offset from `texels`, for the lanes of the mask (0 in the
// others, which read nothing).
inline __m256i texelsByGather(const std::uint8_t* texels, __m256i offset, __mmask8 lanes) {
    return _mm256_mmask_i32gather_epi32(_mm256_setzero_si256(), lanes, offset, texels, 1);
}

// Stores the three frame bytes of each pixel of the mask from eight pixels' 24 bytes; the other
// pixels' bytes are left as they are.
inline void storeBgr(std::uint8_t* out, __mmask8 pixels, __m256i bytes) {
    _mm256_mask_storeu_epi8(out, bgrByteMasks[pixels], bytes);
}

// The depth test of the pixels of `pixels`: those whose depth entry is greater than or equal to z
// (a NaN on either side fails), reading only their entries.
[[gnu::always_inline]] inline __mmask8 depthPassesAmong(__mmask8 pixels, const float* depth, __m256 z) {
    return _mm256_mask_cmp_ps_mask(pixels, _mm256_maskz_loadu_ps(pixels, depth), z, _CMP_GE_OQ);
}

// The pixels of `pixels` whose depth entry holds the clear value, reading only their entries.
[[gnu::always_inline]] inline __mmask8 clearAmong(__mmask8 pixels, const float* depth) {
    const __m256i clearBits = _mm256_set1_epi32(static_cast<int>(RasterTriangle::clearBits));
    return _mm256_mask_cmpeq_epi32_mask(pixels, _mm256_maskz_loadu_epi32(pixels, depth), clearBits);
}

// The pixels of `pixels` whose texel's fourth byte is exactly 1 (not transparent).
[[gnu::always_inline]] inline __mmask8 opaqueAmong(__mmask8 pixels, __m256i texel) {
    return _mm256_mask_cmpeq_epi32_mask(pixels, _mm256_srli_epi32(texel, 24), _mm256_set1_epi32(1));
}

// The depth store where pixels pass: z to the depth entries of the pixels of `pixels` only.
[[gnu::always_inline]] inline void storeDepthsAmong(float* depth, __mmask8 pixels, __m256 z) {
    _mm256_mask_storeu_ps(depth, pixels, z);
}

// Whether a pixel of `pixels` has a texel offset above `last`.
[[gnu::always_inline]] inline bool anyAbove(__mmask8 pixels, __m256i offset, __m256i last) {
    return _mm256_mask_cmpgt_epi32_mask(pixels, offset, last) != 0;
}

// The rows (one bit each, lane k: bit k) whose texel offsets from `lowest` to `highest` span at
// most `reach` bytes and whose lowest is at most `lastStart`.
[[gnu::always_inline]] inline unsigned rowsWithin(__m256i lowest, __m256i highest, __m256i reach,
                                                  __m256i lastStart) {
    return _mm256_cmple_epu32_mask(_mm256_sub_epi32(highest, lowest), reach) &
           _mm256_cmple_epi32_mask(lowest, lastStart);
}
#endif

} // namespace
} // namespace quarnel
