// The SIMD128 span kernel (WebAssembly SIMD, the web page): four pixels of a row at a time share one
// divide, multiply, clamp, truncation and depth test, each lane giving the plain loop's value; the
// rest of a span one pixel at a time. The same span as the SSE2 kernel's (fourLaneSpan), in
// WebAssembly's steps.
#include "raster/SpanPixel.h"
#include "raster/SpanSimd.h"
#include "raster/Spans.h"

#if defined(__wasm_simd128__)

namespace quarnel {
namespace {

struct Simd128Spans {
    // One span, four pixels a step (fourLaneSpan).
    template <Mode M, int Bytes>
    [[gnu::always_inline]] static bool span(const SpanSource& src, const RasterTarget& target, const RowSpan& row) {
        return fourLaneSpan<Simd128Lanes, M, Bytes>(src, target, row);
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
