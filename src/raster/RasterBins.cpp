/*
 * Turns the queued triangles into drawn rows without a lock, in a fixed order of calls. startList
 * and add fill the queues, prepare sizes the shared arrays and raises the stamp, and only then may
 * setUpBlock and drawRun overlap across threads. Setting up a block writes its own triangles, its
 * own row of run masks and a range of the row table claimed from an atomic counter. Storing the
 * stamp publishes these, and drawRun waits for it block by block.
 */
#include "raster/RasterBins.h"

#include <algorithm>
#include <bit>
#include <thread>

namespace quarnel {

void RasterBins::startList(Layer layer, bool depthTest) {
    List& list = listOf(layer);
    list.depthTest = depthTest;
    list.queued.clear();
}

// The triangle is copied but the surface is kept by address, so it must stay alive and in place
// until the pass is drawn.
void RasterBins::add(Layer layer, const Triangle& triangle, const Image& surface) {
    listOf(layer).queued.push_back(QueuedTriangle{triangle, &surface});
}

void RasterBins::prepare(int pictureWidth, int pictureHeight, float projectionDistance, bool manyWorkers) {
    width = pictureWidth;
    height = pictureHeight;
    distance = projectionDistance;
    // Kept from frame to frame: the workers set every entry up anew.
    tiles.triangles.resize(tiles.queued.size());
    sky.triangles.resize(sky.queued.size());
    // A block is ready when its entry holds this pass's stamp.
    ++stamp;
    const std::size_t blocks = static_cast<std::size_t>(blockCount());
    if (blocks > blockCapacity) {
        // The new entries start at zero, which no pass matches because the stamp is already at
        // least 1 here.
        blockReady = std::make_unique<std::atomic<std::uint64_t>[]>(blocks);
        blockCapacity = blocks;
    }
    runRows = manyWorkers ? rowRun : height;
    // Rounded up: 405 rows in runs of 8 make 51 runs, the last with 5 rows.
    runs = runRows > 0 ? (height + runRows - 1) / runRows : 0;
    const std::size_t masks = blocks * static_cast<std::size_t>(runs);
    if (runMasks.size() < masks) {
        runMasks.resize(masks);
    }
    rowsUsed.store(0, std::memory_order_relaxed);
    // Room for tableHeights picture heights of kept edges, made once for the size.
    const std::size_t rows = static_cast<std::size_t>(height) * tableHeights;
    if (rowTable.size() != rows) {
        rowTable.resize(rows);
    }
}

void RasterBins::rowsOf(int run, int& from, int& to) const {
    from = run * runRows;
    to = std::min(height, from + runRows);
}

void RasterBins::setUpBlock(int block) {
    const int tileBlocks = blocksOf(tiles);
    List& list = block < tileBlocks ? tiles : sky;
    const std::size_t from = static_cast<std::size_t>(block < tileBlocks ? block : block - tileBlocks) * blockSize;
    const std::size_t to = std::min(list.queued.size(), from + blockSize);
    // With the whole picture one run, the triangles walk their rows themselves.
    const bool recording = runRows < height;
    std::size_t rows = 0;
    int kept[blockSize] = {}; // entries each triangle keeps in the table
    std::uint8_t* masks = runMasks.data() + static_cast<std::ptrdiff_t>(block) * runs;
    std::fill(masks, masks + runs, std::uint8_t{0});
    for (std::size_t k = from; k < to; ++k) {
        const QueuedTriangle& queued = list.queued[k];
        RasterTriangle& triangle = list.triangles[k];
        if (!triangle.setUp(queued.triangle, *queued.surface, list.depthTest, width, height, distance)) {
            // Its mask bits and its kept count stay zero, so no run draws it.
            continue;
        }
        if (recording) {
            kept[k - from] = triangle.checkpoints(height, runRows);
            rows += static_cast<std::size_t>(kept[k - from]);
        }
        int first = 0;
        const int count = triangle.pictureRows(height, first);
        const auto bit = static_cast<std::uint8_t>(1u << (k - from));
        // Rows 5 to 14 with runs of 8 mark runs 0 and 1. Without the count test, a triangle with
        // no rows could still mark a run.
        for (int run = first / runRows; count > 0 && run <= (first + count - 1) / runRows; ++run) {
            masks[run] |= bit;
        }
    }
    // The block's place in the table; past its end the triangles walk their rows themselves.
    const std::size_t room = rowTable.size();
    const std::size_t at = recording ? rowsUsed.fetch_add(rows, std::memory_order_relaxed) : 0;
    // The counter moves on even when a block does not fit, so at can pass room; testing that first
    // keeps the unsigned room - at from wrapping.
    if (recording && at <= room && rows <= room - at) {
        RasterTriangle::RowEdges* place = rowTable.data() + at;
        // Only triangles set up this time: one whose set-up failed keeps nothing.
        for (std::size_t k = from; k < to; ++k) {
            if (kept[k - from] > 0) {
                list.triangles[k].record(place, kept[k - from], height, runRows);
                place += kept[k - from];
            }
        }
    }
    // Must come last: the release store pairs with the acquire load in awaitBlock.
    blockReady[static_cast<std::size_t>(block)].store(stamp, std::memory_order_release);
}

void RasterBins::awaitBlock(int block) const {
    // Waits without a time limit, so every block needs a worker that sets it up.
    while (blockReady[static_cast<std::size_t>(block)].load(std::memory_order_acquire) != stamp) {
        std::this_thread::yield();
    }
}

bool RasterBins::drawRun(Layer layer, int run, const RasterTarget& picture, bool underClear) const {
    const List& list = listOf(layer);
    int from = 0;
    int to = 0;
    rowsOf(run, from, to);
    const int first = firstBlock(layer);
    const int blocks = blocksOf(list);
    bool wroteClear = false;
    for (int block = 0; block < blocks; ++block) {
        awaitBlock(first + block);
        unsigned mask = runMasks[static_cast<std::size_t>(first + block) * static_cast<std::size_t>(runs) +
                                 static_cast<std::size_t>(run)];
        // Takes the set bits from the lowest up, which keeps list order: mask 18 in block 2 gives
        // triangles 17 and 20.
        for (; mask != 0; mask &= mask - 1) {
            const std::size_t i = static_cast<std::size_t>(block) * blockSize +
                                  static_cast<std::size_t>(std::countr_zero(mask));
            wroteClear |= list.triangles[i].drawRows(picture, from, to, underClear);
        }
    }
    return wroteClear;
}

} // namespace quarnel
