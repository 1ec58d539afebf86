// The frame's triangles binned for the renderer's workers: two lists (the tiles, and the sky box
// faces drawn under them) queued in order, cut into blocks of eight that one worker sets up
// together, each block marking the runs of picture rows its triangles reach, and the walks kept in
// a shared row table so that a run starts its rows of a triangle without walking it from the top.
// Many workers set up and draw at once; which worker does what is the caller's (WorkShares).
// Keeps its storage from frame to frame.
#pragma once

#include "geometry/Triangle.h"
#include "raster/RasterTriangle.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quarnel {

class Image;

class RasterBins {
public:
    enum class Layer : std::uint8_t { Tiles, Sky };
    static constexpr std::size_t blockSize = 8; // triangles set up together: one bit each in a run mask
    static constexpr int rowRun = 8;            // picture rows of a run, when many workers share the picture

    // Empties the layer's list; its triangles will be drawn with the depth test as given.
    void startList(Layer layer, bool depthTest);
    // Queues a triangle at the end of the layer's list, with the surface the cache found for it.
    void add(Layer layer, const Triangle& triangle, const Image& surface);
    bool isEmpty(Layer layer) const { return listOf(layer).queued.empty(); }
    bool isEmpty() const { return tiles.queued.empty() && sky.queued.empty(); }

    // Before a pass's workers start: the bins sized for a picture of width x height pixels, cut
    // into runs of rowRun rows for many workers, or into one run of the whole picture for one (each
    // triangle then walked from the top). The sky's blocks follow the tiles'.
    void prepare(int width, int height, float projectionDistance, bool manyWorkers);
    int blockCount() const { return blocksOf(tiles) + blocksOf(sky); }
    int runCount() const { return runs; }
    // The picture rows from .. to - 1 of a run.
    void rowsOf(int run, int& from, int& to) const;

    // One worker per block, after prepare: sets the block's triangles up, marks the runs they
    // reach, keeps their walks in the row table (where they fit) and marks the block ready.
    void setUpBlock(int block);
    // The rows of the run of every triangle of the layer that reaches them, in list order; a
    // block not yet ready is waited for. underClear draws the sky box faces only where the depth
    // buffer still holds its clear value. True when a span wrote a depth equal to the clear value.
    bool drawRun(Layer layer, int run, const RasterTarget& picture, bool underClear) const;

private:
    struct QueuedTriangle {
        Triangle triangle;
        const Image* surface; // the surface cache's, found for the triangle
    };
    struct List {
        std::vector<RasterTriangle> triangles; // set up by the workers from queued, entry by entry
        std::vector<QueuedTriangle> queued;
        bool depthTest = true;
    };
    static int blocksOf(const List& list) {
        return static_cast<int>((list.queued.size() + blockSize - 1) / blockSize);
    }
    List& listOf(Layer layer) { return layer == Layer::Sky ? sky : tiles; }
    const List& listOf(Layer layer) const { return layer == Layer::Sky ? sky : tiles; }
    // The first block of the layer's list among all blocks.
    int firstBlock(Layer layer) const { return layer == Layer::Sky ? blocksOf(tiles) : 0; }
    // Returns once the block is set up and walked.
    void awaitBlock(int block) const;

    // Entries of the row table in picture heights: over three times what the demo's views keep
    // at 640 x 400 and at 1920 x 1080 (a triangle keeps one entry a run of rows it reaches).
    static constexpr std::size_t tableHeights = 32;

    List tiles;
    List sky;
    int width = 0;
    int height = 0;
    float distance = 0.0f; // the projection distance
    int runRows = rowRun;  // picture rows of a run: rowRun, or the whole picture on one worker
    int runs = 0;          // runs of runRows rows in the picture
    // Per block and run: bit j set when the block's triangle j reaches the run's rows. Written by
    // the worker that sets the block up; grows with the most blocks a pass has had.
    std::vector<std::uint8_t> runMasks;
    std::vector<RasterTriangle::RowEdges> rowTable; // the kept walks; made once per picture size
    std::atomic<std::size_t> rowsUsed{0};           // entries of rowTable given out in this pass
    // Per block: the stamp of the pass that set it up; grows with the most blocks a pass has had.
    std::unique_ptr<std::atomic<std::uint64_t>[]> blockReady;
    std::size_t blockCapacity = 0; // entries of blockReady
    std::uint64_t stamp = 0;       // passes prepared so far
};

} // namespace quarnel
