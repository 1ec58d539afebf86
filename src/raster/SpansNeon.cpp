// The NEON span kernel (ARM64): four pixels of a row at a time share one divide, multiply, clamp,
// truncation and depth test, each lane giving the plain loop's value; the rest of a span one pixel
// at a time. The same steps as the SSE2 kernel, in NEON's instructions.
#include "raster/SpanPixel.h"
#include "raster/SpanSimd.h"
#include "raster/Spans.h"

#if defined(QUARNEL_SIMD_NEON)

namespace quarnel {
namespace {

struct NeonSpans {
    // One span: w, s * w and t * w are stepped one pixel after the other exactly as the plain loop
    // steps them, four pixels then sharing the vector steps (no fused operations).
    template <Mode M, int Bytes>
    [[gnu::always_inline]] static bool span(const SpanSource& src, const RasterTarget& target, const RowSpan& row) {
        constexpr int frameBytes = RasterTarget::frameBytes;
        std::uint8_t* out = target.frameBuffer + frameBytes * row.pixel;
        float* depth = target.depthBuffer + row.pixel;
        const int count = row.count;
        bool wroteClear = false;
        int i = 0;
        const float32x4_t one = vdupq_n_f32(1.0f);
        const float32x4_t lastColumn = vdupq_n_f32(src.lastColumn);
        const float32x4_t lastRow = vdupq_n_f32(src.lastRow);
        const float32x4_t clear = vdupq_n_f32(RasterTriangle::clearDepth);
        const uint32x4_t clearBits = vdupq_n_u32(RasterTriangle::clearBits);
        const int32x4_t shift = vdupq_n_s32(src.widthShift);
        const int32x4_t wideLast = vdupq_n_s32(src.wideLast);
        // w, s * w and t * w side by side in one register: one addition steps all three a pixel
        // on, each lane exactly as its own scalar addition would.
        const float32x4_t step = {src.wStep, src.swStep, src.twStep, 0.0f};
        float32x4_t next = {row.w, row.sw, row.tw, 0.0f};
        for (; i + 4 <= count; i += 4) {
            float32x4_t ws = next;
            float32x4_t sws = vaddq_f32(ws, step);
            float32x4_t tws = vaddq_f32(sws, step);
            float32x4_t fourth = vaddq_f32(tws, step);
            next = vaddq_f32(fourth, step);
            // From a register per pixel to a register per value: w, s * w, t * w of the four pixels.
            transpose4(ws, sws, tws, fourth);
            const float32x4_t stored = vld1q_f32(depth + i);
            if constexpr (M == Mode::UnderClear) {
                // The sky under the tiles: four covered pixels need no texel at all.
                if (vmaxvq_u32(vceqq_u32(vreinterpretq_u32_f32(stored), clearBits)) == 0) {
                    continue;
                }
            }
            const float32x4_t z = vdivq_f32(one, ws);
            const int32x4_t index = texelIndexNeon(z, sws, tws, lastColumn, lastRow, shift);
            alignas(16) int texelIndex[4];
            vst1q_s32(texelIndex, index);
            int lanes = 0xF;
            if constexpr (M == Mode::UnderClear) {
                lanes = laneBits4(vceqq_u32(vreinterpretq_u32_f32(stored), clearBits));
            } else if constexpr (M == Mode::Depth || M == Mode::Masked) {
                const uint32x4_t pass = vcgeq_f32(stored, z);
                lanes = laneBits4(pass);
                if constexpr (M == Mode::Depth) {
                    if (lanes == 0) {
                        continue;
                    }
                    vst1q_f32(depth + i, vbslq_f32(pass, z, stored));
                    wroteClear |= vmaxvq_u32(vandq_u32(pass, vceqq_f32(z, clear))) != 0;
                }
            }
            alignas(16) float zv[4];
            if constexpr (M == Mode::Masked) {
                vst1q_f32(zv, z);
            }
            const bool whole = M != Mode::Masked && vmaxvq_u32(vcgtq_s32(index, wideLast)) == 0;
            wroteClear |= writeFour<M, Bytes>(src, out + frameBytes * i, depth + i, lanes, whole, texelIndex, zv);
        }
        alignas(16) float carried[4];
        vst1q_f32(carried, next);
        return scalarPixels<M, Bytes>(src, target, row, i, carried[0], carried[1], carried[2]) || wroteClear;
    }

    template <Mode M, int Bytes>
    static bool rows(const SpanSource& source, const RasterTarget& picture, const RowBatch& batch, int count) {
        return spansRowByRow<NeonSpans, M, Bytes>(source, picture, batch, count);
    }
};

} // namespace

extern const SpanTable neonSpans = SpanTable::of<NeonSpans>();

} // namespace quarnel
#endif
