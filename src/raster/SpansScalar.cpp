// The plain span kernel: every pixel one at a time, in the texture mapper's order. It runs
// everywhere, and gives the bytes every other kernel is held to.
#include "raster/SpanPixel.h"
#include "raster/Spans.h"

namespace quarnel {
namespace {

struct ScalarSpans {
    template <Mode M, int Bytes>
    static bool rows(const SpanSource& source, const RasterTarget& picture, const RowBatch& batch, int count) {
        // In locals, which no store to the picture can change.
        const SpanSource src = source;
        const RasterTarget target = picture;
        return eachRowSpan(src, target, batch, count, [&](const RowSpan& span) {
            return scalarPixels<M, Bytes>(src, target, span, 0, span.w, span.sw, span.tw);
        });
    }
};

} // namespace

extern const SpanTable scalarSpans = SpanTable::of<ScalarSpans>();

} // namespace quarnel
