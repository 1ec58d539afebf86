// The renderer's fast path for tiles: the triangles in its bins drawn on the pool's workers, who
// first set up and walk every block, then draw the picture a run of rows at a time. For a frame
// it also clears the depth buffer and draws the sky box under the tiles, each worker on its own
// rows: the same bytes as the sky drawn first without depth test, then the clear, then the tiles.
#pragma once

#include "raster/RasterBins.h"
#include "raster/RasterPool.h"
#include "raster/RasterTriangle.h"
#include "raster/WorkShares.h"

namespace quarnel {

class TileRaster final : public RasterPool::Job {
public:
    // What a pass draws: the tile list over the depth buffer as it is, or the frame's sky and
    // tiles on a depth buffer the workers clear first.
    enum class Pass : std::uint8_t { Tiles, SkyUnderTiles };

    // The lists to fill before draw; a pass draws what they hold.
    RasterBins& getBins() { return bins; }
    // Draws the bins' lists into the picture (a depth buffer of width x height entries), the rows
    // shared among `workers` threads of the pool (on the calling thread alone when workers is 1
    // or there is no pool).
    void draw(Pass pass, const RasterTarget& target, float projectionDistance, RasterPool* pool, int workers);
    // A worker's part of the pass: its share of the blocks set up, then its share of the runs.
    void work(int worker) override;

private:
    // The run's rows: cleared (for the frame), the tiles, then the sky where no tile wrote.
    void drawRun(int run);
    // The depth clear of picture rows from .. to - 1.
    void clearDepthRows(int from, int to) const;

    RasterBins bins;
    WorkShares setUps; // blocks of triangles to set up
    WorkShares runs;   // runs of rows to draw
    RasterTarget picture;
    Pass current = Pass::Tiles;
};

} // namespace quarnel
