// The SSE2 span kernel (x86-64): four pixels of a row at a time share one divide, multiply,
// clamp, truncation and depth test, each lane giving the plain loop's value; the rest of a span
// one pixel at a time. The span is the four-lane kernels' one (fourLaneSpan), in SSE2's steps.
#include "raster/SpanPixel.h"
#include "raster/SpanSimd.h"
#include "raster/Spans.h"

#if defined(__SSE2__)

namespace quarnel {
namespace {

struct Sse2Spans {
    // One span, four pixels a step (fourLaneSpan).
    template <Mode M, int Bytes>
    [[gnu::always_inline]] static bool span(const SpanSource& src, const RasterTarget& target, const RowSpan& row) {
        return fourLaneSpan<Sse2Lanes, M, Bytes>(src, target, row);
    }

    template <Mode M, int Bytes>
    static bool rows(const SpanSource& source, const RasterTarget& picture, const RowBatch& batch, int count) {
        return spansRowByRow<Sse2Spans, M, Bytes>(source, picture, batch, count);
    }
};

} // namespace

extern const SpanTable sse2Spans = SpanTable::of<Sse2Spans>();

} // namespace quarnel
#endif
