// The plain span kernel: every pixel one at a time, in the texture mapper's order. It runs
// everywhere, and gives the bytes every other kernel is held to.
#include "raster/SpanPixel.h"
#include "raster/Spans.h"

namespace quarnel {
namespace {

struct ScalarSpans {
    template <Mode M, int Bytes>
    static bool span(const SpanSource& src, const RasterTarget& target, const RowSpan& row) {
        return scalarPixels<M, Bytes>(src, target, row, 0, row.w, row.sw, row.tw);
    }

    template <Mode M, int Bytes>
    static bool rows(const SpanSource& source, const RasterTarget& picture, const RowBatch& batch, int count) {
        return spansRowByRow<ScalarSpans, M, Bytes>(source, picture, batch, count);
    }
};

} // namespace

extern const SpanTable scalarSpans = SpanTable::of<ScalarSpans>();

} // namespace quarnel
