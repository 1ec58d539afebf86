#include "raster/TileRaster.h"

#include <cstddef>
#include <cstring>

namespace quarnel {

void TileRaster::draw(Pass pass, const RasterTarget& target, float projectionDistance, RasterPool* pool,
                      int workers) {
    picture = target;
    current = pass;
    if (picture.depthBuffer == nullptr || picture.height <= 0) {
        return;
    }
    if (bins.isEmpty()) {
        if (pass == Pass::SkyUnderTiles) {
            clearDepthRows(0, picture.height);
        }
        return;
    }
    const bool many = pool != nullptr && workers > 1;
    bins.prepare(picture.width, picture.height, projectionDistance, many);
    setUps.start(bins.blockCount(), many ? workers : 1);
    runs.start(bins.runCount(), many ? workers : 1);
    if (many) {
        pool->run(*this);
    } else {
        work(0);
    }
}

void TileRaster::work(int worker) {
    // First every block of triangles set up and walked, then the runs of rows, both taken by
    // shares: the walks do not depend on who makes them, and no two workers write one cache
    // line. A run whose triangle is still being walked waits for its block.
    WorkShares::Cursor setUpCursor(worker);
    for (int block = 0; setUps.next(setUpCursor, block);) {
        bins.setUpBlock(block);
    }
    WorkShares::Cursor runCursor(worker);
    for (int run = 0; runs.next(runCursor, run);) {
        drawRun(run);
    }
}

void TileRaster::drawRun(int run) {
    if (current == Pass::Tiles) {
        bins.drawRun(RasterBins::Layer::Tiles, run, picture, false);
        return;
    }
    int from = 0;
    int to = 0;
    bins.rowsOf(run, from, to);
    clearDepthRows(from, to);
    const bool wroteClear = bins.drawRun(RasterBins::Layer::Tiles, run, picture, false);
    if (bins.isEmpty(RasterBins::Layer::Sky)) {
        return;
    }
    if (!wroteClear) {
        // The sky where the depth buffer says no tile wrote.
        bins.drawRun(RasterBins::Layer::Sky, run, picture, true);
        return;
    }
    // A tile wrote the clear value itself, so the depth buffer cannot tell: these rows are drawn
    // again in the first order, sky, cleared depth, tiles.
    bins.drawRun(RasterBins::Layer::Sky, run, picture, false);
    clearDepthRows(from, to);
    bins.drawRun(RasterBins::Layer::Tiles, run, picture, false);
}

void TileRaster::clearDepthRows(int from, int to) const {
    // Picture row y is depth buffer row height - 1 - y; every byte of a cleared entry is the same.
    std::memset(picture.depthBuffer + static_cast<std::ptrdiff_t>(picture.height - to) * picture.width,
                RasterTriangle::clearByte,
                static_cast<std::size_t>(to - from) * static_cast<std::size_t>(picture.width) * sizeof(float));
}

} // namespace quarnel
