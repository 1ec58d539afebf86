// The SIMD128 span kernel (WebAssembly SIMD, the web page): four pixels of a row at a time share one
// divide, multiply, clamp, truncation and depth test, each lane giving the plain loop's value; the
// rest of a span one pixel at a time. The same steps as the SSE2 kernel, in WebAssembly's.
#include "raster/SpanPixel.h"
#include "raster/SpanSimd.h"
#include "raster/Spans.h"

#if defined(__wasm_simd128__)

namespace quarnel {
namespace {

struct Simd128Spans {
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
        const v128_t one = wasm_f32x4_splat(1.0f);
        const v128_t lastColumn = wasm_f32x4_splat(src.lastColumn);
        const v128_t lastRow = wasm_f32x4_splat(src.lastRow);
        const v128_t clear = wasm_f32x4_splat(RasterTriangle::clearDepth);
        const v128_t clearBits = wasm_u32x4_splat(RasterTriangle::clearBits);
        const v128_t wideLast = wasm_i32x4_splat(src.wideLast);
        // w, s * w and t * w side by side in one register: one addition steps all three a pixel
        // on, each lane exactly as its own scalar addition would.
        const v128_t step = wasm_f32x4_make(src.wStep, src.swStep, src.twStep, 0.0f);
        v128_t next = wasm_f32x4_make(row.w, row.sw, row.tw, 0.0f);
        for (; i + 4 <= count; i += 4) {
            v128_t ws = next;
            v128_t sws = wasm_f32x4_add(ws, step);
            v128_t tws = wasm_f32x4_add(sws, step);
            v128_t fourth = wasm_f32x4_add(tws, step);
            next = wasm_f32x4_add(fourth, step);
            // From a register per pixel to a register per value: w, s * w, t * w of the four pixels.
            transpose4Wasm(ws, sws, tws, fourth);
            const v128_t stored = wasm_v128_load(depth + i);
            if constexpr (M == Mode::UnderClear) {
                // The sky under the tiles: four covered pixels need no texel at all.
                if (!wasm_v128_any_true(wasm_i32x4_eq(stored, clearBits))) {
                    continue;
                }
            }
            const v128_t z = wasm_f32x4_div(one, ws);
            const v128_t index = texelIndexWasm(z, sws, tws, lastColumn, lastRow, src.widthShift);
            alignas(16) int texelIndex[4];
            wasm_v128_store(texelIndex, index);
            int lanes = 0xF;
            if constexpr (M == Mode::UnderClear) {
                lanes = static_cast<int>(wasm_i32x4_bitmask(wasm_i32x4_eq(stored, clearBits)));
            } else if constexpr (M == Mode::Depth || M == Mode::Masked) {
                const v128_t pass = wasm_f32x4_ge(stored, z);
                lanes = static_cast<int>(wasm_i32x4_bitmask(pass));
                if constexpr (M == Mode::Depth) {
                    if (lanes == 0) {
                        continue;
                    }
                    wasm_v128_store(depth + i, wasm_v128_bitselect(z, stored, pass));
                    wroteClear |= wasm_v128_any_true(wasm_v128_and(pass, wasm_f32x4_eq(z, clear)));
                }
            }
            alignas(16) float zv[4];
            if constexpr (M == Mode::Masked) {
                wasm_v128_store(zv, z);
            }
            const bool whole = M != Mode::Masked && !wasm_v128_any_true(wasm_i32x4_gt(index, wideLast));
            wroteClear |= writeFour<M, Bytes>(src, out + frameBytes * i, depth + i, lanes, whole, texelIndex, zv);
        }
        alignas(16) float carried[4];
        wasm_v128_store(carried, next);
        return scalarPixels<M, Bytes>(src, target, row, i, carried[0], carried[1], carried[2]) || wroteClear;
    }

    template <Mode M, int Bytes>
    static bool rows(const SpanSource& source, const RasterTarget& picture, const RowBatch& batch, int count) {
        return spansRowByRow<Simd128Spans, M, Bytes>(source, picture, batch, count);
    }
};

} // namespace

extern const SpanTable simd128Spans = SpanTable::of<Simd128Spans>();

} // namespace quarnel
#endif
