#include "raster/RasterTriangle.h"

#include "geometry/Triangle.h"
#include "lighting/Image.h"
#include "raster/Corner.h"
#include "raster/Spans.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <utility>

namespace quarnel {

// The edge walker's running state: the texture mapper's left and right edges, and the rows it
// has reached and not yet handed to the spans.
struct RasterTriangle::Walker {
    const RasterTarget& target;
    SpanSource source;
    SpanRows spans = nullptr; // the target kernel's, for the triangle's mode; none for a walk that only records
    float leftX = 0.0f, leftStep = 0.0f;
    float rightX = 0.0f, rightStep = 0.0f;
    float leftAttr[3] = {0.0f, 0.0f, 0.0f};
    float leftAttrStep[3] = {0.0f, 0.0f, 0.0f};
    bool wroteClear = false;
    RowBatch batch{}; // rows reached and not yet drawn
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

    // Draws picture row y, whose edges the walk has reached: batched, the batch drawn when full.
    // The rows of one triangle share no pixel, so drawing them some rows later changes nothing.
    [[gnu::always_inline]] void drawRow(int y, const RowEdges& row) {
        batch.leftX[batched] = row.leftX;
        batch.rightX[batched] = row.rightX;
        batch.attr[0][batched] = row.attr[0];
        batch.attr[1][batched] = row.attr[1];
        batch.attr[2][batched] = row.attr[2];
        batch.y[batched] = y;
        if (++batched == RowBatch::rows) {
            flush();
        }
    }

    // Draws the batched rows; every walk that draws ends with it. Kept out of the row loop.
    [[gnu::noinline]] void flush() {
        if (batched > 0) {
            wroteClear |= spans(source, target, batch, batched);
        }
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
    constexpr std::size_t window = SpanSource::windowBytes;
    windowLast = size < window ? -1 : static_cast<int>(std::min(size - window, static_cast<std::size_t>(INT_MAX)));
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
        c.attr[Corner::W] = w;
        c.attr[Corner::SW] = triangle.texCoords[k].u * w;
        c.attr[Corner::TW] = triangle.texCoords[k].v * w;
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

RasterTriangle::Walker RasterTriangle::walker(const RasterTarget& target, bool underClear) const {
    const Mode spanMode = underClear && mode == Mode::Copy ? Mode::UnderClear : mode;
    return Walker{target, spanSource(), spanTable(target.kernel).find(spanMode, texelBytes)};
}

bool RasterTriangle::walkFromTop(const RasterTarget& target, int fromRow, int toRow, bool underClear) const {
    Walker walk = walker(target, underClear);
    // Inlined into the walk, so that the stepped edges stay in registers from row to row.
    const auto onRow = [&walk, fromRow, toRow](int y, const RowEdges& row) QUARNEL_INLINED {
        if (y >= fromRow && y < toRow) {
            walk.drawRow(y, row);
        }
    };
    walkEdges(walk, onRow);
    walk.flush();
    return walk.wroteClear;
}

SpanSource RasterTriangle::spanSource() const {
    return SpanSource{texels,  widthShift,          wideLast,           windowLast,         lastColumn,
                      lastRow, gradientX[Corner::W], gradientX[Corner::SW], gradientX[Corner::TW]};
}

template <typename OnRow> void RasterTriangle::walkEdges(Walker& walker, OnRow onRow) const {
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
    Walker walker{picture, spanSource()};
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

void RasterTriangle::takeSteps(Walker& walker, int part) const {
    const Edge& left = longEdgeLeft ? longEdge : shortEdge[part];
    const Edge& right = longEdgeLeft ? shortEdge[part] : longEdge;
    walker.leftStep = left.step;
    for (int a = 0; a < 3; ++a) {
        walker.leftAttrStep[a] = left.attrStep[a];
    }
    walker.rightStep = right.step;
}

bool RasterTriangle::walkRecorded(const RasterTarget& target, int fromRow, int toRow, bool underClear) const {
    const int start = std::max(fromRow, recordedFirst);
    const int stop = std::min(toRow, recordedFirst + recordedCount);
    if (start >= stop) {
        return false;
    }
    // From the last kept row at or before the start, stepped on row by row as the walk steps.
    const int spacing = recordedSpacing;
    const int index = start / spacing - recordedFirst / spacing;
    const int kept = index == 0 ? recordedFirst : (recordedFirst / spacing + index) * spacing;
    Walker walker = this->walker(target, underClear);
    takeSteps(walker, kept >= switchRow ? 1 : 0);
    RowEdges row = recorded[index];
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
    return walkRecorded(target, fromRow, toRow, underClear);
}

} // namespace quarnel
