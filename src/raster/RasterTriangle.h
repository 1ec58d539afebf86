// One triangle made ready for the fast rasterizer: the texture mapper's set-up (projection, sort,
// gradients, edge starts) computed once, then drawn a run of rows at a time, walked from the top
// or stepped on from a walk recorded once, its rows handed eight at a time to the span kernel the
// target names. Every row gets exactly the values the single-threaded texture mapper gives it.
#pragma once

#include "raster/RasterTarget.h"

#include <cstdint>

namespace quarnel {

class Image;
class Triangle;

struct SpanSource;

class RasterTriangle {
public:
    // How the spans write: Copy is the sky box's (no depth test); Depth and Masked test and write
    // the depth buffer (Masked skips texels whose fourth byte is not 1); UnderClear copies texels
    // without a test only where the depth entry still holds its clear value.
    enum class Mode : std::uint8_t { Copy, Depth, Masked, UnderClear };

    // Each byte of a cleared depth entry, the entry's bits and the float they make.
    static constexpr unsigned char clearByte = 0x50;
    static constexpr std::uint32_t clearBits = 0x01010101u * clearByte;
    static constexpr float clearDepth = 13979697152.0f;

    // The texture mapper's set-up of the triangle (projection, sort, gradients, edge starts) on
    // its cached surface, with the depth test as given. False when it draws nothing (a surface
    // that is not drawable, a corner with no finite picture point, a collinear projection).
    bool setUp(const Triangle& triangle, const Image& surface, bool depthTest, int width, int height,
               float projectionDistance);
    Mode getMode() const { return mode; }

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
    // was recorded (always on one thread), by the target's span kernel. Nothing after a failed
    // setUp. True when a span wrote a depth equal to clearDepth (so the depth buffer no longer
    // tells which pixels no triangle wrote); a kernel may also say so when it only computed one
    // for a pixel it left, since the caller's redraw gives the same bytes either way. underClear
    // draws a sky box face (Copy) as UnderClear instead, under the tiles already drawn.
    bool drawRows(const RasterTarget& target, int fromRow, int toRow, bool underClear = false) const;

private:
    // The start of one edge: X at the first row's centre and its step per row, and (for a left
    // edge) the attributes w, s * w, t * w there and their steps.
    struct Edge {
        float x = 0.0f, step = 0.0f;
        float attr[3] = {0.0f, 0.0f, 0.0f};
        float attrStep[3] = {0.0f, 0.0f, 0.0f};
    };
    struct Walker;
    template <typename OnRow> void walkEdges(Walker& walker, OnRow onRow) const;
    // The rows fromRow .. toRow - 1, walked from the top.
    bool walkFromTop(const RasterTarget& target, int fromRow, int toRow, bool underClear) const;
    // The steps of part 0 or 1 for both edges, as walkEdges hands them to the walker.
    void takeSteps(Walker& walker, int part) const;
    bool walkRecorded(const RasterTarget& target, int fromRow, int toRow, bool underClear) const;
    SpanSource spanSource() const;
    // The walker that draws on the target, by its kernel's spans for the triangle's mode.
    Walker walker(const RasterTarget& target, bool underClear) const;

    Mode mode = Mode::Depth;
    int texelBytes = 3;
    int widthShift = 0;
    int wideLast = -1;   // the last texel index whose four bytes from its first lie within the surface
    int windowLast = -1; // the last byte offset from which a kernel's window lies within the surface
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
