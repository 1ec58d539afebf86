// The renderer: owns the depth buffer and the mappers, knows the picture size and the frame
// buffer, and hands the frame's tiles to the texture mapper. The tile hand-off (texel
// coordinates and fan triangulation) lives here too.
#pragma once

#include "base/SingleInstance.h"
#include "geometry/Triangle.h"
#include "raster/RasterTriangle.h"
#include "raster/SpriteMapper.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace quarnel {

class Frustum;
class Image;
class Partikel;
class RasterPool;
class SurfaceCache;
class Text;
class TextMapper;
class TextureMapper;
class Tile;

// The sky and tile passes, after the tile's clip: one texel column (texelU) and row (texelV)
// per clip vertex, one texel per unit of length along the texture axes that the first three
// working vertices' u, v give, clamped to the texture of the tile's material (0 without one).
void computeTexelCoordinates(Tile& tile);
// drawTiles, per tile: the fan of clip vertices (0, i + 1, i + 2) into the tile's triangles,
// clipCount - 2 of them (none below 3 vertices), each with the tile's texel coordinates,
// surface handle and the colour key of the texture its material shows now.
void buildTriangles(Tile& tile);

class Renderer : public SingleInstance<Renderer> {
public:
    virtual ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Bytes from one picture row to the next in the frame buffer the renderer and its mappers
    // write: they address pixel (column, row) at (row x width + column) x 3, with no row padding.
    // The facade's frame buffer stride, which the hosts read, must equal it.
    static constexpr int rowBytes(int width) { return 3 * width; }

    // The engine's resize: the picture size and the frame buffer of width x height pixels of
    // 3 bytes, rows of 3 x width bytes top first. Makes the depth buffer and the frustum anew
    // and paints the picture mid grey. A size of 0 or less, or a failed allocation, leaves
    // nothing to draw into.
    void setViewport(int newWidth, int newHeight, std::uint8_t* newFrameBuffer);
    // The sky pass turns the depth test off around the sky box and on again.
    void setDepthTest(bool on);
    // The frame driver, before the tile pass: every byte 0x50, every entry 13979697152.0. The fast
    // path leaves the clear to the next tile pass's workers, each clearing its own rows.
    void clearDepth();
    // Triangles a frame may draw for each tile of the level, and the least budget of any level.
    static constexpr std::int64_t TrianglesPerLevelTile = 16;
    static constexpr std::int64_t MinTriangleBudget = 16384;
    // Pixels a frame may cover, in whole pictures: the demo level covers its picture at most five
    // times, and sixteen pictures take about 80 ms on one core.
    static constexpr std::int64_t PicturesPerFrame = 16;
    static std::int64_t triangleBudget(std::int64_t levelTiles) {
        return std::max(MinTriangleBudget, levelTiles * TrianglesPerLevelTile);
    }

    // The frame driver, before the sky pass: the most triangles and pixels the frame may draw
    // (pixels as the area the triangles and sprites cover on the picture). Past either the rest
    // of the frame's triangles and sprites are left out and the frame counts as truncated.
    void beginFrame(std::int64_t triangleBudget, std::int64_t pixelBudget);

    // The sky pass, with the visible sky box faces: drawn without the depth test, as drawTiles
    // with the depth test off would draw them. The fast paths draw them after the next drawTiles,
    // only where no tile wrote (the same bytes: tiles cover the sky wherever they write).
    void drawSky(std::span<Tile* const> faces);
    // The sky and tile passes: fans each tile and draws its triangles in list order; a triangle
    // whose surface is not cached is counted but not drawn.
    void drawTiles(std::span<Tile* const> tiles);
    // The particle pass, with the frame's visible particles: each drawn by the sprite mapper in
    // list order, tested against the depth buffer without writing it.
    void drawSprites(std::span<Partikel* const> particles);
    // Whether the frame since beginFrame left triangles or sprites out for its budget.
    bool isTruncated() const { return truncated; }
    // The statistics overlay: every line record of the text, in order, by the text mapper.
    void drawTexts(const Text& text);
    // The statistics overlay's "Triangles=%d": triangles of the last drawTiles.
    int getTriangleCount() const { return triangleCount; }

    // The host's --reference-raster: on, every triangle is drawn by the texture mapper's plain
    // single-threaded loop, the picture every fast path is checked against. Off at creation.
    void setReferenceRaster(bool on) { referenceRaster = on; }
    bool isReferenceRaster() const { return referenceRaster; }
    // The host's --threads: the fast paths split the picture's rows among this many workers (0:
    // one per processor core). Every count draws the same bytes.
    void setThreadCount(int count);
    int getThreadCount() const { return threadCount; }
    // One per processor core the system reports, at least 1.
    static int coreCount();

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    // Null until a viewport has been set; a clear still waiting for the workers is made first.
    const float* getDepthBuffer();
    const Frustum* getFrustum() const { return frustum.get(); }
    TextureMapper* getTextureMapper() const { return textureMapper.get(); }
    TextMapper* getTextMapper() const { return textMapper.get(); }
    SpriteMapper* getSpriteMapper() const { return spriteMapper.get(); }

private:
    friend class SingleInstance<Renderer>;
    Renderer();

    std::unique_ptr<Frustum> frustum; // for the picture size; only its projection distance is used
    std::unique_ptr<TextureMapper> textureMapper;
    std::unique_ptr<TextMapper> textMapper;
    SurfaceCache* surfaceCache = nullptr; // the engine's; not owned
    std::unique_ptr<SpriteMapper> spriteMapper;
    int height = 0;
    int width = 0;
    std::uint8_t* frameBuffer = nullptr; // the facade's; not owned
    std::vector<float> depthBuffer;      // width x height entries, in pixel order
    int triangleCount = 0;
    std::int64_t trianglesLeft = std::numeric_limits<std::int64_t>::max(); // of the frame budget
    std::int64_t pixelsLeft = std::numeric_limits<std::int64_t>::max();
    bool truncated = false;

    // The fast path of drawTiles: every drawable triangle of the call set up in list order, then
    // drawn band by band. Keeps its storage from frame to frame.
    void drawFast(std::span<Tile* const> tiles);
    // Fans every tile and counts its triangles in triangleCount; hands each to draw when there is
    // a picture to draw into.
    template <typename Draw> void eachTriangle(std::span<Tile* const> tiles, Draw draw);
    // A triangle list of the fast path: queued as the list is made, then set up and walked by the
    // workers, block by block.
    struct QueuedTriangle {
        Triangle triangle;
        const Image* surface; // the surface cache's, found for the triangle
    };
    struct FastList {
        std::vector<RasterTriangle> triangles;
        std::vector<QueuedTriangle> queued; // what triangles[i] is set up from
        bool depthTest = true;
    };
    // Makes `into` of the tiles' drawable triangles (emptying it first); counts all of them.
    void setUpTriangles(std::span<Tile* const> tiles, bool depthTest, FastList& into);
    // A worker's share of the queued lists: blocks of setUpBlock triangles set up and their rows
    // walked into the row table, until no block is left to take.
    void setUpShare(int worker);
    static int blocksOf(const FastList& list);
    static constexpr std::size_t setUpBlock = 8;
    static constexpr int rowRun = 8; // picture rows a worker draws at a time, when there are many
    // Work cut into one share of neighbours per worker, share s counted by entry s from its
    // first item: a worker takes from its own share first, the same items frame after frame so
    // that they stay in its cache, then helps with the others'. Each counter on its own line.
    struct alignas(64) Counter {
        std::atomic<int> value{0};
    };
    void startShares(Counter* counters, int total) const;
    template <typename Take> void takeShares(Counter* counters, int total, int worker, Take take) const;
    std::unique_ptr<Counter[]> setUpNext; // per share: the next block of triangles to set up
    std::unique_ptr<Counter[]> runNext;   // per share: the next run of rows to draw
    int shareCount = 0;                   // entries of setUpNext and runNext
    std::unique_ptr<std::atomic<std::uint64_t>[]>
        blockReady;                // per block: the stamp of the rasterize that set it up
    std::size_t blockCapacity = 0; // entries of blockReady
    std::uint64_t rasterStamp = 0; // rasterizes so far
    // The first block of the list among all blocks of the rasterize (the sky's follow the tiles').
    int firstBlock(const FastList& list) const;
    // Returns once the block is set up and walked.
    void awaitBlock(int block) const;
    // Per block and run of rows: bit j set when the block's triangle j reaches the run's rows.
    // Written by the worker that sets the block up; grows with the most a rasterize has had.
    std::vector<std::uint8_t> runMasks;
    int runRows = rowRun;                 // picture rows of a run: rowRun, or the whole picture on one worker
    int runCount = 0;                     // runs of runRows rows in the picture
    std::atomic<std::size_t> rowsUsed{0}; // entries of rowTable given out
    // Entries of the table in picture heights: over three times what the demo's views keep at
    // 640 x 400 and at 1920 x 1080 (a triangle keeps one entry a run of rows it reaches).
    static constexpr std::size_t tableHeights = 32;
    // The tile pass on the rows of one run, sky included.
    void drawRun(int run, const RasterTarget& picture);
    // The triangles of the list that reach the run, drawn in list order on its rows; returns
    // whether one wrote a depth equal to the clear value.
    bool drawList(const FastList& list, int run, const RasterTarget& picture, bool underClear);
    // The depth clear of picture rows from .. to - 1.
    void clearDepthRows(int from, int to);
    // A sky still waiting for its tiles is drawn now, everywhere, as the sky pass would have.
    void flushSky();
    // Draws the tile list (and a waiting sky) in order, the rows shared among the workers.
    void rasterize();
    static void rasterizeBand(void* renderer, int worker);
    RasterTarget target();

    bool referenceRaster = false;
    int threadCount = 1;                            // workers of the fast paths
    std::unique_ptr<RasterPool> pool;               // threadCount workers; made when first needed
    FastList tileList;                              // of the current drawTiles
    FastList skyList;                               // the sky box faces of drawSky, until the tiles are drawn
    std::vector<RasterTriangle::RowEdges> rowTable; // the workers' recorded walks; made once per size
    std::vector<SpriteMapper::Quad> quads;          // of the current drawSprites
    const Text* overlayText = nullptr;              // of the current drawTexts
    // Workers' parts of drawSprites and drawTexts: bands of rows taken in turn, one per thread.
    static void spriteBand(void* renderer, int worker);
    static void textBand(void* renderer, int worker);
    template <typename Draw> void eachBand(Draw draw);
    std::atomic<int> bandNext{0}; // the next band of a sprite or text run
    // Runs the job on the pool's workers (those that join in time), the pool made when first
    // needed.
    void runWorkers(void (*job)(void*, int));
    bool skyWaiting = false;        // skyList holds faces to draw under the next tiles
    bool depthClearWaiting = false; // clearDepth's clear not made yet: the next rasterize's workers make it
    // Makes a waiting depth clear at once, for whatever reads the depth buffer outside rasterize.
    void settleDepth();
};

} // namespace quarnel
