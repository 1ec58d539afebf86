// The NEON span kernel (ARM64): four pixels of a row at a time share one divide, multiply, clamp,
// truncation and depth test, each lane giving the plain loop's value; the rest of a span one pixel
// at a time. The same span as the SSE2 kernel's (fourLaneSpan), in NEON's steps.
#include "raster/SpanPixel.h"
#include "raster/SpanSimd.h"
#include "raster/Spans.h"

#if defined(QUARNEL_SIMD_NEON)

namespace quarnel {
namespace {

struct NeonSpans {
    // One span, four pixels a step (fourLaneSpan).
    template <Mode M, int Bytes>
    [[gnu::always_inline]] static bool span(const SpanSource& src, const RasterTarget& target, const RowSpan& row) {
        return fourLaneSpan<NeonLanes, M, Bytes>(src, target, row);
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
