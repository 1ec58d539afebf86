// One triangle made ready for the fast rasterizer: the texture mapper's set-up (projection, sort,
// gradients, edge starts) computed once, then drawn a run of rows at a time, walked from the top
// or stepped on from a walk recorded once, with spans specialised at compile time (and eight rows
// at a time where the processor has AVX-512). Every row gets exactly the values the
// single-threaded texture mapper gives it.
#pragma once

#include <cstdint>

namespace quarnel {

class Image;
class Triangle;

// The picture a triangle is drawn into.
struct RasterTarget {
    std::uint8_t* frameBuffer = nullptr; // width x height pixels of blue, green, red; rows top first
    float* depthBuffer = nullptr;        // width x height entries in the same order
    int width = 0;
    int height = 0;
};

// The picture rows of one band of a sprite or text pass: groups of four rows dealt out in turn to
// `count` bands; band `index` holds the groups g with g mod count == index.
struct RowBand {
    static constexpr int groupShift = 2; // 4 rows per group
    int index = 0;
    int count = 1;

    bool holds(int row) const { return count == 1 || ((row >> groupShift) % count) == index; }
};

class RasterTriangle {
public:
    // How the spans write: Copy is the sky box's (no depth test); Depth and Masked test and write
    // the depth buffer (Masked skips texels whose fourth byte is not 1); UnderClear copies texels
    // without a test only where the depth entry still holds its clear value.
    enum class Mode : std::uint8_t { Copy, Depth, Masked, UnderClear };

    // The bytes of a cleared depth entry (0x50 in each) and the float they make.
    static constexpr std::uint32_t clearBits = 0x50505050u;
    static constexpr float clearDepth = 13979697152.0f;

    // Renderer::drawTiles, per triangle whose surface the cache found: steps 1 to 8 of the
    // texture mapper on the triangle, with the depth test as given. False when it draws nothing (a
    // surface that is not drawable, a corner with no finite picture point, a collinear projection).
    bool setUp(const Triangle& triangle, const Image& surface, bool depthTest, int width, int height,
               float projectionDistance);
    Mode getMode() const { return mode; }

    // Whether the processor has the wide span kernel (AVX-512 with VBMI), which the walkers use for
    // eight rows at a time; useWideSpans(false) keeps them to the four-pixel SSE2 spans, for the
    // tests that compare the two. Returns whether the kernel is now in use.
    static bool hasWideSpans();
    static bool useWideSpans(bool on);

    // What a span reads of the triangle, copied into locals so that its stores cannot make it reload.
    struct SpanSource;

    // The edges of one picture row as the walk reaches it: with the part's steps, all that drawing
    // the row and stepping on from it needs.
    struct RowEdges {
        float leftX, rightX;
        float attr[3]; // w, s * w, t * w on the left edge
    };
    // The picture rows (height of them) the walk reaches: how many, from `first` on (0 when
    // none, and after a failed setUp).
    int pictureRows(int height, int& first) const;
    // The renderer's workers, when many share the picture, after setUp: the triangle's walk over
    // the picture (height rows) made once, keeping the edges at its first row and at every row
    // that is a multiple of `spacing`, from `into` on, when checkpoints() entries fit in `room`.
    // The table is the caller's and must outlive the draws.
    int checkpoints(int height, int spacing) const;
    void record(RowEdges* into, int room, int height, int spacing);
    bool isRecorded() const { return recorded != nullptr; }
    // Draws the picture rows fromRow .. toRow - 1 of the triangle: from the kept edges at or
    // above fromRow, stepped on row by row as the walk steps, or walked from the top when nothing
    // was recorded (always on one thread). Nothing after a failed setUp. True when a span wrote a
    // depth equal to clearDepth (so the depth buffer no longer tells which pixels no triangle
    // wrote); the wide kernel also says so when it only computed one for a pixel it left, since
    // the caller's redraw gives the same bytes either way. underClear draws a sky box face (Copy)
    // as UnderClear instead, under the tiles already drawn.
    bool drawRows(const RasterTarget& target, int fromRow, int toRow, bool underClear = false) const;

private:
    // The start of one edge: X at the first row's centre and its step per row, and (for a left
    // edge) the attributes w, s * w, t * w there and their steps.
    struct Edge {
        float x = 0.0f, step = 0.0f;
        float attr[3] = {0.0f, 0.0f, 0.0f};
        float attrStep[3] = {0.0f, 0.0f, 0.0f};
    };
    template <Mode M, int Bytes> struct Walker;
    template <typename Walk, typename OnRow> void walkEdges(Walk& walker, OnRow onRow) const;
    template <Mode M, int Bytes> bool walk(const RasterTarget& target, int fromRow, int toRow) const;
    // draw.operator()<M, Bytes>() for the span variant of the triangle's mode and surface.
    template <typename Draw> bool byVariant(bool underClear, Draw draw) const;
    // The rows fromRow .. toRow - 1, walked from the top.
    bool walkFromTop(const RasterTarget& target, int fromRow, int toRow, bool underClear) const;
    // The steps of part 0 or 1 for both edges, as walkEdges hands them to the walker.
    template <typename Walk> void takeSteps(Walk& walker, int part) const;
    template <Mode M, int Bytes>
    bool walkRecorded(const RasterTarget& target, int fromRow, int toRow, const RowEdges* edges) const;
    SpanSource spanSource() const;

    Mode mode = Mode::Depth;
    int texelBytes = 3;
    int widthShift = 0;
    int wideLast = -1;   // the last texel index whose four bytes from its first lie within the surface
    int windowLast = -1; // the last byte offset from which 128 bytes lie within the surface
    float lastColumn = 0.0f, lastRow = 0.0f; // surface width - 1 and height - 1
    const std::uint8_t* texels = nullptr;
    float gradientX[3] = {0.0f, 0.0f, 0.0f}; // change of w, s * w, t * w per pixel to the right

    bool longEdgeLeft = false;
    float rows[3] = {0.0f, 0.0f, 0.0f}; // the truncated Y of the sorted corners
    Edge longEdge;                      // corner 0 to corner 2, both parts
    Edge shortEdge[2];                  // corner 0 to 1 (first part) and 1 to 2 (second part)

    bool drawable = false;              // the last setUp succeeded
    const RowEdges* recorded = nullptr; // the kept edges since the last setUp (the caller's table)
    int recordedFirst = 0;              // its first picture row, and how many follow it
    int recordedCount = 0;
    int recordedSpacing = 1; // rows between kept edges
    int switchRow = 0;       // the first row of the second part (see record)
};

} // namespace quarnel
