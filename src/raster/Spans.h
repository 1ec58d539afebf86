// The span kernels' one interface: up to eight rows of one triangle, as the edge walk reached
// them, each filled from its left edge to its right. Every kernel gives the bytes of the plain
// loop for each of them; each lives in its own file, compiled for its instruction set.
#pragma once

#include "raster/RasterTarget.h"
#include "raster/RasterTriangle.h"

#include <cstdint>

// A lambda inlined where it is called.
#define QUARNEL_INLINED __attribute__((always_inline))

namespace quarnel {

// What the spans read of the triangle, copied into locals so that their stores cannot make them
// reload it.
struct SpanSource {
    // Bytes of the surface that the wide kernel reads at once to pick texels from.
    static constexpr int windowBytes = 128;

    const std::uint8_t* texels;
    int widthShift;
    int wideLast;   // the last texel index whose four bytes from its first lie within the surface
    int windowLast; // the last byte offset from which windowBytes lie within the surface
    float lastColumn, lastRow;
    float wStep, swStep, twStep; // per pixel to the right
};

// Up to `rows` rows the edge walker has reached, each with its edges as the walk has them, side by
// side, so that a kernel may set up the rows' spans in vector lanes.
struct RowBatch {
    static constexpr int rows = 8;
    alignas(32) float leftX[rows];
    alignas(32) float rightX[rows];
    alignas(32) float attr[3][rows]; // w, s * w, t * w on the left edge
    int y[rows];                     // picture rows, bottom up
};

// Draws the first `count` rows of the batch (1 to RowBatch::rows). Returns whether a span wrote a
// depth equal to RasterTriangle::clearDepth; a kernel may also say so when it only computed one
// for a pixel it left, since the caller's redraw gives the same bytes either way.
using SpanRows = bool (*)(const SpanSource& source, const RasterTarget& target, const RowBatch& batch,
                          int count);

// One kernel's spans for each way of writing and texel size.
struct SpanTable {
    using Mode = RasterTriangle::Mode;
    SpanRows copy[2];       // [0] 3-byte texels, [1] 4-byte texels
    SpanRows underClear[2];
    SpanRows depth[2];
    SpanRows masked;        // 4-byte texels only

    // The spans for the mode and texels of 3 or 4 bytes (Masked: 4).
    SpanRows find(Mode mode, int texelBytes) const {
        const int wide = texelBytes == 4 ? 1 : 0;
        switch (mode) {
        case Mode::Copy:
            return copy[wide];
        case Mode::UnderClear:
            return underClear[wide];
        case Mode::Depth:
            return depth[wide];
        case Mode::Masked:
            break;
        }
        return masked;
    }

    // The table of a kernel's rows<M, Bytes>, a static member function template of Kernel.
    template <typename Kernel> static constexpr SpanTable of() {
        return SpanTable{{Kernel::template rows<Mode::Copy, 3>, Kernel::template rows<Mode::Copy, 4>},
                         {Kernel::template rows<Mode::UnderClear, 3>, Kernel::template rows<Mode::UnderClear, 4>},
                         {Kernel::template rows<Mode::Depth, 3>, Kernel::template rows<Mode::Depth, 4>},
                         Kernel::template rows<Mode::Masked, 4>};
    }
};

// The kernel's table; one the processor does not run must not be used.
const SpanTable& spanTable(SpanKernel kernel);

// Each kernel's table, defined by its own file where the build has the kernel.
extern const SpanTable scalarSpans;
extern const SpanTable sse2Spans;
extern const SpanTable avx2Spans;
extern const SpanTable neonSpans;
extern const SpanTable simd128Spans;
extern const SpanTable wideSpans;

} // namespace quarnel
