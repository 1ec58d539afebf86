/*
 * Turns clipped tiles into triangles with texel coordinates and draws them, the sky, sprites and
 * texts into one picture, either through the mappers directly or on several threads. In the
 * threaded path, triangles are first queued in order while the frame's budget is counted, then set
 * up in blocks, then drawn in runs of rows. Workers share only atomic counters, per-block stamps
 * and a table of kept edges. The depth clear and the sky may be postponed until tiles are drawn,
 * so anything else that needs the picture or the depth buffer must settle them first. beginFrame
 * sets the budgets that later draws use up.
 */
#include "raster/Renderer.h"

#include "effects/Partikel.h"
#include "engine/Text.h"
#include "geometry/TextureAxes.h"
#include "geometry/Triangle.h"
#include "geometry/Vec.h"
#include "lighting/MaterialManager.h"
#include "lighting/SurfaceCache.h"
#include "lighting/Texture.h"
#include "raster/RasterPool.h"
#include "raster/SpriteMapper.h"
#include "raster/TextMapper.h"
#include "raster/TextureMapper.h"
#include "visibility/Frustum.h"
#include "world/Tile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>

namespace quarnel {

namespace {

// A truncated texel coordinate clamped to 0 .. size - 1; NaN becomes 0.
float clampTexel(float value, float size) {
    value = std::trunc(value);
    // Written as a negated test because NaN fails every comparison, so it lands here together with
    // the negative values.
    if (!(value >= 0.0f)) {
        return 0.0f;
    }
    // With size 64, a value of 64.3 truncates to 64 and comes back as 63, the last texel.
    return value >= size ? size - 1.0f : value;
}

// The picture area a triangle of view-space corners covers, from their projection: at most the
// whole picture, which is also what a corner that projects to no finite point counts as.
std::int64_t coveredPixels(const Triangle& triangle, float distance, std::int64_t picture) {
    float x[3];
    float y[3];
    for (int k = 0; k < 3; ++k) {
        const Vec& corner = triangle.corners[static_cast<std::size_t>(k)];
        x[k] = corner.x / corner.z * distance;
        y[k] = corner.y / corner.z * distance;
    }
    // Half the cross product of two edges: corners (0,0), (10,0) and (0,6) give 0.5 * |10 * 6 - 0
    // * 0| = 30. The absolute value makes the winding irrelevant.
    const double area = 0.5 * std::fabs(static_cast<double>((x[1] - x[0]) * (y[2] - y[0])) -
                                        static_cast<double>((x[2] - x[0]) * (y[1] - y[0])));
    // Negated so that a NaN area, from a corner with z = 0 for instance, also counts as the whole
    // picture and never reaches the integer conversion.
    if (!(area < static_cast<double>(picture))) {
        return picture;
    }
    return static_cast<std::int64_t>(area);
}

} // namespace

// Gives each clipped vertex its texel by measuring how far it lies from the first working vertex
// along the texture's two directions. Without a texture the coordinates are zeroed, so no values
// from an earlier material remain.
void computeTexelCoordinates(Tile& tile) {
    // Bounded by both arrays, since the loop reads clipVertices and writes texelU and texelV with
    // one index; a negative clipCount becomes 0.
    const int count = std::clamp(tile.clipCount, 0, std::min(Tile::ClipSize, Tile::TexelSize));
    MaterialManager* materials = MaterialManager::instance();
    const Texture* texture = materials != nullptr ? materials->getTexture(tile.materialId) : nullptr;
    if (texture == nullptr) {
        std::fill_n(tile.texelU.begin(), count, 0.0f);
        std::fill_n(tile.texelV.begin(), count, 0.0f);
        return;
    }
    const float textureWidth = static_cast<float>(texture->width);
    const float textureHeight = static_cast<float>(texture->height);

    // The first three working vertices and their texture coordinates in texels.
    const Vertex& v0 = tile.workVertices[0];
    const Vertex& v1 = tile.workVertices[1];
    const Vertex& v2 = tile.workVertices[2];
    const float u0 = v0.u * textureWidth, u1 = v1.u * textureWidth, u2 = v2.u * textureWidth;
    const float t0 = v0.v * textureHeight, t1 = v1.v * textureHeight, t2 = v2.v * textureHeight;

    // The texture's U and V directions on the tile, one texel per unit of length.
    const TextureAxes axes = TextureAxes::fromPoints({v0, v1, v2}, {u0, u1, u2}, {t0, t1, t2});
    Vec alongU = axes.alongU;
    Vec alongV = axes.alongV;
    // Only the directions are kept: with unit length, the dot products below are plain distances,
    // which count directly as texels.
    alongU.normalize();
    alongV.normalize();

    for (int i = 0; i < count; ++i) {
        Vec offset;
        Vec::difference(v0, tile.clipVertices[static_cast<std::size_t>(i)], offset);
        // The half turns the truncation in clampTexel into rounding for values that are not
        // negative: a distance of 10.2 from a vertex at u0 = 16 gives 26.7 and texel 26, while
        // 10.6 gives 27.1 and texel 27.
        const float s = alongU.dot(offset) + 0.5f + u0;
        const float t = alongV.dot(offset) + 0.5f + t0;
        tile.texelU[static_cast<std::size_t>(i)] = clampTexel(s, textureWidth);
        tile.texelV[static_cast<std::size_t>(i)] = clampTexel(t, textureHeight);
    }
}

// Splits the clipped polygon into a fan around vertex 0: five vertices give the triangles 0-1-2,
// 0-2-3 and 0-3-4, and fewer than three give none. The texel coordinates are read from the tile,
// so computeTexelCoordinates has to run on it first.
void buildTriangles(Tile& tile) {
    const int vertices = std::min(tile.clipCount, Tile::ClipSize);
    const int count = vertices >= 3 ? vertices - 2 : 0;
    tile.triangleCount = count;
    for (int i = 0; i < count; ++i) {
        Triangle& triangle = tile.triangles[static_cast<std::size_t>(i)];
        const std::size_t corner[3] = {0, static_cast<std::size_t>(i + 1), static_cast<std::size_t>(i + 2)};
        // Asked anew for every triangle: asking may advance the material's flip-book.
        MaterialManager* materials = MaterialManager::instance();
        const Texture* texture = materials != nullptr ? materials->getTexture(tile.materialId) : nullptr;
        // No texture (unknown material, nothing drawable): no colour key either; the tile is not drawn.
        triangle.setup(texture != nullptr ? texture->colorKey : -1, tile.clipVertices[corner[0]],
                       tile.clipVertices[corner[1]], tile.clipVertices[corner[2]]);
        for (std::size_t k = 0; k < 3; ++k) {
            triangle.texCoords[k].u = tile.texelU[corner[k]];
            triangle.texCoords[k].v = tile.texelV[corner[k]];
        }
        triangle.surfaceId = tile.surfaceId;
        triangle.surfaceSlot = tile.surfaceSlot;
    }
}

Renderer::Renderer() {
    textureMapper.reset(TextureMapper::instance());
    textMapper.reset(TextMapper::instance());
    surfaceCache = SurfaceCache::instance();
    spriteMapper.reset(SpriteMapper::instance());
    if (textureMapper != nullptr) {
        textureMapper->setDepthTest(true);
    }
    threadCount = coreCount();
}

// The standard library may report 0 cores when it cannot tell; that counts as one.
int Renderer::coreCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

void Renderer::setThreadCount(int count) {
    threadCount = count <= 0 ? coreCount() : count;
    // The pool has a fixed number of workers, so one of another size is dropped here and
    // runWorkers makes the new one when it is first needed. The share counters are adapted
    // separately, in rasterize.
    if (pool != nullptr && pool->size() != threadCount) {
        pool.reset();
    }
}

Renderer::~Renderer() {
    // The pool goes first, while the mappers and buffers its jobs work with still exist.
    pool.reset();
    textureMapper.reset();
    frustum.reset();
    spriteMapper.reset();
    textMapper.reset();
}

// Binds the renderer to a picture of the caller's, which must hold width * height * 3 bytes. If
// the depth buffer or the frustum cannot be allocated, both are left empty, and eachTriangle then
// counts triangles without drawing them.
void Renderer::setViewport(int newWidth, int newHeight, std::uint8_t* newFrameBuffer) {
    width = newWidth;
    height = newHeight;
    frameBuffer = newFrameBuffer;
    // Assigning a new vector gives the old storage back before the next buffer is allocated, so
    // the two need not fit in memory together. A clear still waiting was meant for the old buffer
    // and is dropped with it.
    depthBuffer = std::vector<float>();
    depthClearWaiting = false;
    frustum.reset();
    if (width <= 0 || height <= 0) {
        width = 0;
        height = 0;
        return;
    }
    // Both factors are widened before multiplying, so a large picture does not overflow int.
    const std::size_t pixelCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    try {
        depthBuffer.resize(pixelCount);
        frustum = std::make_unique<Frustum>(width, height);
    } catch (const std::bad_alloc&) {
        depthBuffer = std::vector<float>();
        frustum.reset();
    } catch (const std::length_error&) {
        depthBuffer = std::vector<float>();
        frustum.reset();
    }
    if (frameBuffer != nullptr) {
        std::memset(frameBuffer, 128, pixelCount * 3);
    }
}

void Renderer::setDepthTest(bool on) {
    if (textureMapper != nullptr) {
        textureMapper->setDepthTest(on);
    }
}

// Outside the reference path the clear is only noted. drawRun then clears each run's rows right
// before drawing them, and settleDepth does the whole buffer for callers that need it earlier. An
// empty buffer leaves nothing waiting.
void Renderer::clearDepth() {
    if (!referenceRaster) {
        depthClearWaiting = !depthBuffer.empty();
        return;
    }
    if (!depthBuffer.empty()) {
        std::memset(depthBuffer.data(), 0x50, depthBuffer.size() * sizeof(float));
    }
}

void Renderer::settleDepth() {
    if (depthClearWaiting) {
        depthClearWaiting = false;
        std::memset(depthBuffer.data(), 0x50, depthBuffer.size() * sizeof(float));
    }
}

// Carries out a waiting clear first, since the caller would otherwise read the depths from before
// clearDepth.
const float* Renderer::getDepthBuffer() {
    settleDepth();
    return depthBuffer.empty() ? nullptr : depthBuffer.data();
}

// These budgets are shared by all sky, tile and sprite draws until the next call; truncated stays
// set once any of them has left something out.
void Renderer::beginFrame(std::int64_t triangleBudget, std::int64_t pixelBudget) {
    trianglesLeft = triangleBudget;
    pixelsLeft = pixelBudget;
    truncated = false;
}

void Renderer::drawTiles(std::span<Tile* const> tiles) {
    if (!referenceRaster) {
        drawFast(tiles);
        return;
    }
    settleDepth();
    const float distance = frustum != nullptr ? static_cast<float>(frustum->projectionDistance) : 0.0f;
    // The callback runs only when eachTriangle has found the texture mapper, frustum, frame buffer
    // and depth buffer present, so it uses them without checks.
    eachTriangle(tiles, [&](const Triangle& triangle) {
        textureMapper->drawTriangle(triangle, height, width, distance, frameBuffer, depthBuffer.data());
    });
}

// Both raster paths go through here, so they build, count and cut off the same triangles in the
// same order. When drawing is impossible, triangles are still built and counted, but cost no
// pixels.
template <typename Draw> void Renderer::eachTriangle(std::span<Tile* const> tiles, Draw draw) {
    triangleCount = 0;
    const bool canDraw =
        textureMapper != nullptr && frustum != nullptr && frameBuffer != nullptr && !depthBuffer.empty();
    const float distance = frustum != nullptr ? static_cast<float>(frustum->projectionDistance) : 0.0f;
    const std::int64_t picture = static_cast<std::int64_t>(width) * static_cast<std::int64_t>(height);
    for (Tile* tile : tiles) {
        if (tile == nullptr) {
            continue;
        }
        buildTriangles(*tile);
        for (int i = 0; i < tile->triangleCount; ++i) {
            const Triangle& triangle = tile->triangles[static_cast<std::size_t>(i)];
            // Tested before the cost is subtracted, so the triangle that exhausts the pixel budget
            // is still drawn: with 10 pixels left, one covering 5000 goes through and the next one
            // stops the pass. Tiles after that point are not built at all.
            if (trianglesLeft <= 0 || pixelsLeft <= 0) {
                truncated = true;
                return;
            }
            --trianglesLeft;
            ++triangleCount;
            if (canDraw) {
                pixelsLeft -= coveredPixels(triangle, distance, picture);
                draw(triangle);
            }
        }
    }
}

RasterTarget Renderer::target() {
    return RasterTarget{frameBuffer, depthBuffer.data(), width, height};
}

// Only queues; the costly set-up is left to the workers. The surface images are kept by pointer,
// so they must stay alive until the list is rasterized, which for the sky can be a later call. A
// triangle whose surface is not in the cache is left out, though its budget is already spent.
void Renderer::setUpTriangles(std::span<Tile* const> tiles, bool depthTest, FastList& into) {
    into.depthTest = depthTest;
    into.queued.clear();
    SurfaceCache* cache = SurfaceCache::exists() ? SurfaceCache::instance() : nullptr;
    eachTriangle(tiles, [&](const Triangle& triangle) {
        // As the texture mapper does, per triangle: a hit marks the surface as used.
        const Surface* surface =
            cache != nullptr ? cache->lookup(triangle.surfaceId, triangle.surfaceSlot) : nullptr;
        if (surface != nullptr) {
            into.queued.push_back(QueuedTriangle{triangle, &surface->texelImage()});
        }
    });
    // Kept from frame to frame: the workers set every entry up anew.
    into.triangles.resize(into.queued.size());
}

// Puts each share's counter at the share's first item: 10 items in 4 shares start at 0, 2, 5 and
// 7. takeShares computes the ends with the same formula, so the shares adjoin without gap or
// overlap.
void Renderer::startShares(Counter* counters, int total) const {
    for (int share = 0; share < shareCount; ++share) {
        counters[share].value.store(total * share / shareCount, std::memory_order_relaxed);
    }
}

// Each worker empties its own share first and then helps with the others in turn; worker 2 of 4
// visits 2, 3, 0, 1. fetch_add hands every item to exactly one worker, and counters running past
// their end do no harm. Relaxed order is enough because the counters only hand out numbers;
// results are published through blockReady.
template <typename Take>
void Renderer::takeShares(Counter* counters, int total, int worker, Take take) const {
    for (int turn = 0; turn < shareCount; ++turn) {
        const int share = (worker + turn) % shareCount;
        const int end = total * (share + 1) / shareCount;
        for (int item = counters[share].value.fetch_add(1, std::memory_order_relaxed); item < end;
             item = counters[share].value.fetch_add(1, std::memory_order_relaxed)) {
            take(item);
        }
    }
}

void Renderer::setUpShare(int worker) {
    const float distance = frustum != nullptr ? static_cast<float>(frustum->projectionDistance) : 0.0f;
    // Blocks are numbered with all tile blocks first and the sky's after them; firstBlock relies
    // on the same numbering.
    const int tileBlocks = blocksOf(tileList);
    const int blocks = tileBlocks + (skyWaiting ? blocksOf(skyList) : 0);
    const std::size_t room = rowTable.size();
    // With the whole picture one run, the triangles walk their rows themselves.
    const bool recording = runRows < height;
    // Blocks of neighbours, taken by shares: the walks do not depend on who makes them, and no
    // two workers write one cache line.
    takeShares(setUpNext.get(), blocks, worker, [&](int block) {
        FastList& list = block < tileBlocks ? tileList : skyList;
        const std::size_t from =
            static_cast<std::size_t>(block < tileBlocks ? block : block - tileBlocks) * setUpBlock;
        const std::size_t to = std::min(list.queued.size(), from + setUpBlock);
        std::size_t rows = 0;
        int kept[setUpBlock] = {}; // entries each triangle keeps in the table
        std::uint8_t* masks = runMasks.data() + static_cast<std::ptrdiff_t>(block) * runCount;
        // The masks are kept between passes, so the block's old bits must go first. A triangle
        // whose set-up fails then keeps a zero bit and is never drawn.
        std::fill(masks, masks + runCount, std::uint8_t{0});
        for (std::size_t k = from; k < to; ++k) {
            const QueuedTriangle& queued = list.queued[k];
            RasterTriangle& triangle = list.triangles[k];
            if (!triangle.setUp(queued.triangle, *queued.surface, list.depthTest, width, height, distance)) {
                continue;
            }
            if (recording) {
                // Only counted in this loop, so that a single reservation below covers the whole
                // block.
                kept[k - from] = triangle.checkpoints(height, runRows);
                rows += static_cast<std::size_t>(kept[k - from]);
            }
            int first = 0;
            const int count = triangle.pictureRows(height, first);
            // One bit per triangle of the block in a byte, so setUpBlock must not exceed 8.
            const auto bit = static_cast<std::uint8_t>(1u << (k - from));
            // Marks every run the triangle touches: with runs of 16 rows, a triangle on rows 30 to
            // 49 sets its bit in runs 1 to 3.
            for (int run = first / runRows; count > 0 && run <= (first + count - 1) / runRows; ++run) {
                masks[run] |= bit;
            }
        }
        // The block's place in the table; past its end the triangles walk their rows themselves.
        const std::size_t at = recording ? rowsUsed.fetch_add(rows, std::memory_order_relaxed) : 0;
        // Testing at <= room first keeps the unsigned room - at from wrapping round. With room for
        // 100 entries, a block at 90 that needs 20 records nothing.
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
        // The release store comes last and pairs with the acquire in awaitBlock: whoever sees the
        // stamp also sees the block's triangles, masks and kept edges.
        blockReady[static_cast<std::size_t>(block)].store(rasterStamp, std::memory_order_release);
    });
}

// Told apart by address, not content, so the answer still holds while flushSky has the two lists'
// contents swapped.
int Renderer::firstBlock(const FastList& list) const {
    return &list == &skyList ? blocksOf(tileList) : 0;
}

// The wait is for work already in progress: a worker starts drawing only after takeShares has run
// through all the shares, and by then every block has been taken by someone.
void Renderer::awaitBlock(int block) const {
    while (blockReady[static_cast<std::size_t>(block)].load(std::memory_order_acquire) != rasterStamp) {
        std::this_thread::yield();
    }
}

// Rounded up, so a partly filled last block counts: with 8 triangles to a block, 17 triangles make
// 3 blocks.
int Renderer::blocksOf(const FastList& list) {
    return static_cast<int>((list.queued.size() + setUpBlock - 1) / setUpBlock);
}

void Renderer::drawSky(std::span<Tile* const> faces) {
    if (referenceRaster) {
        setDepthTest(false);
        drawTiles(faces);
        setDepthTest(true);
        return;
    }
    // A sky still waiting from an earlier call is drawn now, since the queue below is about to be
    // overwritten.
    flushSky();
    setUpTriangles(faces, false, skyList);
    // From here the sky waits for the next tiles, under which drawRun paints it only where the
    // depth is still clear. Its triangles have already been charged to the budget, in call order.
    skyWaiting = true;
}

void Renderer::flushSky() {
    if (!skyWaiting) {
        return;
    }
    // Has to be off before rasterize, which would otherwise treat the swapped-out tile list as a
    // sky and draw it too. With the sky in tileList's place, it is drawn as an ordinary list.
    skyWaiting = false;
    std::swap(tileList, skyList);
    rasterize();
    std::swap(tileList, skyList);
}

void Renderer::drawFast(std::span<Tile* const> tiles) {
    const bool depthTest = textureMapper != nullptr && textureMapper->getDepthTest();
    // Tiles drawn without the depth test leave no depth behind, so a sky painted afterwards could
    // not tell where they are; it goes first instead.
    if (!depthTest) {
        flushSky();
    }
    setUpTriangles(tiles, depthTest, tileList);
    rasterize();
    // The runs have drawn the waiting sky along with the tiles.
    skyWaiting = false;
}

bool Renderer::drawList(const FastList& list, int run, const RasterTarget& picture, bool underClear) {
    const int from = run * runRows;
    const int to = std::min(height, from + runRows);
    const int first = firstBlock(list);
    const int blocks = blocksOf(list);
    bool wroteClear = false;
    for (int block = 0; block < blocks; ++block) {
        // The wait must come before the mask is read, because the block's worker is what writes
        // it.
        awaitBlock(first + block);
        unsigned mask =
            runMasks[static_cast<std::size_t>(first + block) * static_cast<std::size_t>(runCount) +
                     static_cast<std::size_t>(run)];
        // Takes the set bits from the lowest up, clearing one each time: 0b00010110 yields
        // triangles 1, 2 and 4. With the blocks in ascending order too, every run draws its
        // triangles in the order they were queued.
        for (; mask != 0; mask &= mask - 1) {
            const std::size_t i = static_cast<std::size_t>(block) * setUpBlock +
                                  static_cast<std::size_t>(std::countr_zero(mask));
            wroteClear |= list.triangles[i].drawRows(picture, from, to, underClear);
        }
    }
    return wroteClear;
}

// Handles one run of rows from clear to finished picture on a single worker. No two runs share a
// row, so the buffers need no locking.
void Renderer::drawRun(int run, const RasterTarget& picture) {
    const int from = run * runRows;
    const int to = std::min(height, from + runRows);
    if (depthClearWaiting) {
        clearDepthRows(from, to);
    }
    const bool wroteClear = drawList(tileList, run, picture, false);
    if (!skyWaiting) {
        return;
    }
    if (!wroteClear) {
        // The sky where the depth buffer says no tile wrote.
        drawList(skyList, run, picture, true);
        return;
    }
    // A tile wrote the clear value itself, so the depth buffer cannot tell: these rows are drawn
    // again in the first order, sky, cleared depth, tiles.
    drawList(skyList, run, picture, false);
    clearDepthRows(from, to);
    drawList(tileList, run, picture, false);
}

// The job every worker runs, also called directly when there is one thread. There is no barrier
// between its two phases; drawList waits block by block instead.
void Renderer::rasterizeBand(void* context, int worker) {
    Renderer& renderer = *static_cast<Renderer*>(context);
    const RasterTarget picture = renderer.target();
    // First every block of triangles set up and walked, then the runs of rows, both taken by
    // shares; each run draws its rows of every triangle that reaches them from the walks (a
    // triangle whose block is still being walked is waited for).
    renderer.setUpShare(worker);
    renderer.takeShares(renderer.runNext.get(), renderer.runCount, worker,
                        [&](int run) { renderer.drawRun(run, picture); });
}

// The rows are flipped, so the range starts at height - to: for a height of 600, rows 0 to 15
// (from 0, to 16) clear buffer rows 584 to 599.
void Renderer::clearDepthRows(int from, int to) {
    // Picture row y is depth buffer row height - 1 - y.
    std::memset(depthBuffer.data() + static_cast<std::ptrdiff_t>(height - to) * width, 0x50,
                static_cast<std::size_t>(to - from) * static_cast<std::size_t>(width) * sizeof(float));
}

void Renderer::rasterize() {
    if (tileList.triangles.empty() && !skyWaiting) {
        return;
    }
    // A block is ready when its entry holds this rasterize's stamp; the entries are kept and grow
    // with the most blocks a rasterize has had, as do the run masks.
    ++rasterStamp;
    const std::size_t blocks = static_cast<std::size_t>(blocksOf(tileList)) +
                               static_cast<std::size_t>(skyWaiting ? blocksOf(skyList) : 0);
    if (blocks > blockCapacity) {
        blockReady = std::make_unique<std::atomic<std::uint64_t>[]>(blocks);
        blockCapacity = blocks;
    }
    // One worker draws each triangle whole, walked from the top; many take runs of rowRun rows.
    runRows = threadCount <= 1 ? height : rowRun;
    // Rounded up so that the last, shorter run is included: 600 rows in runs of 16 give 38 runs,
    // the last with 8 rows.
    runCount = (height + runRows - 1) / runRows;
    const std::size_t masks = blocks * static_cast<std::size_t>(runCount);
    if (runMasks.size() < masks) {
        runMasks.resize(masks);
    }
    // One counter and one share per worker. shareCount must be right before startShares, which
    // divides the work by it.
    if (shareCount != threadCount) {
        setUpNext = std::make_unique<Counter[]>(static_cast<std::size_t>(threadCount));
        runNext = std::make_unique<Counter[]>(static_cast<std::size_t>(threadCount));
        shareCount = threadCount;
    }
    startShares(setUpNext.get(), static_cast<int>(blocks));
    startShares(runNext.get(), runCount);
    rowsUsed.store(0, std::memory_order_relaxed);
    // Room for tableHeights picture heights of kept edges, made once for the size.
    const std::size_t rows = static_cast<std::size_t>(height) * tableHeights;
    if (rowTable.size() != rows) {
        rowTable.resize(rows);
    }
    if (threadCount <= 1) {
        rasterizeBand(this, 0);
    } else {
        runWorkers(&Renderer::rasterizeBand);
    }
    // Cleared only after all the runs are done, because each drawRun reads the flag to decide
    // whether its rows still need clearing.
    depthClearWaiting = false;
}

// Makes the pool on first use and restarts the band numbering that eachBand hands out. Callers
// change shared state straight afterwards, as drawTexts does with overlayText, so they depend on
// the jobs having ended when this returns.
void Renderer::runWorkers(void (*job)(void*, int)) {
    if (pool == nullptr) {
        pool = std::make_unique<RasterPool>(threadCount);
    }
    bandNext.store(0, std::memory_order_relaxed);
    pool->run(job, this);
}

// Hands out as many bands as there are threads, each to whichever worker asks next. With 3 bands,
// band 1 holds rows 4 to 7, 16 to 19 and so on, so a small sprite is spread over several workers.
template <typename Draw> void Renderer::eachBand(Draw draw) {
    for (int band = bandNext.fetch_add(1, std::memory_order_relaxed); band < threadCount;
         band = bandNext.fetch_add(1, std::memory_order_relaxed)) {
        draw(RowBand{band, threadCount});
    }
}

void Renderer::spriteBand(void* context, int /*worker*/) {
    Renderer& renderer = *static_cast<Renderer*>(context);
    renderer.eachBand([&renderer](RowBand band) {
        // Every band goes through all the quads in list order, so overlapping sprites meet in the
        // same order in each row as they would on one thread.
        for (const SpriteMapper::Quad& quad : renderer.quads) {
            SpriteMapper::drawRows(quad, renderer.frameBuffer, renderer.depthBuffer.data(), renderer.width,
                                   renderer.height, band);
        }
    });
}

void Renderer::textBand(void* context, int /*worker*/) {
    Renderer& renderer = *static_cast<Renderer*>(context);
    renderer.eachBand([&renderer](RowBand band) {
        for (const auto& line : renderer.overlayText->getLines()) {
            renderer.textMapper->drawText(renderer.frameBuffer, renderer.width, renderer.height,
                                          line->text.data(), line->x, line->y, band);
        }
    });
}

void Renderer::drawSprites(std::span<Partikel* const> particles) {
    // Sprites are drawn against the finished scene: a sky drawn later could cover them, and a
    // waiting clear would leave them old depths.
    flushSky();
    settleDepth();
    if (spriteMapper == nullptr || frameBuffer == nullptr || depthBuffer.empty()) {
        return;
    }
    // The frame's pixel budget, for both paths alike: false once it is spent (the rest of the
    // sprites are left out); a live particle counts its projected square, at most the picture.
    const double picture = static_cast<double>(width) * static_cast<double>(height);
    auto withinBudget = [&](const Partikel& particle) {
        if (pixelsLeft <= 0) {
            truncated = true;
            return false;
        }
        if (particle.isAlive()) {
            const double across = static_cast<double>(particle.corners[2].x) - particle.corners[0].x;
            const double down = static_cast<double>(particle.corners[0].y) - particle.corners[2].y;
            // Taken from two opposite corners: 20 across and 15 down cost 300 pixels. A NaN area
            // fails the comparison below and costs the whole picture.
            const double area = std::fabs(across * down);
            pixelsLeft -=
                area < picture ? static_cast<std::int64_t>(area) : static_cast<std::int64_t>(picture);
        }
        return true;
    };
    if (!referenceRaster && threadCount > 1) {
        // Each particle's picture step runs here, in list order; the workers share the rows.
        quads.clear();
        for (Partikel* particle : particles) {
            if (particle == nullptr) {
                continue;
            }
            if (!withinBudget(*particle)) {
                // Leaves only the loop, because the quads already prepared still have to be drawn.
                break;
            }
            SpriteMapper::Quad quad;
            if (spriteMapper->prepare(frameBuffer, depthBuffer.data(), *particle, width, height, quad)) {
                quads.push_back(quad);
            }
        }
        if (!quads.empty()) {
            runWorkers(&Renderer::spriteBand);
        }
        return;
    }
    for (Partikel* particle : particles) {
        if (particle == nullptr) {
            continue;
        }
        if (!withinBudget(*particle)) {
            return;
        }
        spriteMapper->drawSprite(frameBuffer, depthBuffer.data(), *particle, width, height);
    }
}

void Renderer::drawTexts(const Text& text) {
    // A waiting sky has to be on the picture before the letters, or it could later be painted over
    // them. The depth buffer plays no part in drawing text, so a waiting clear may go on waiting.
    flushSky();
    if (textMapper == nullptr || frameBuffer == nullptr) {
        return;
    }
    if (!referenceRaster && threadCount > 1) {
        // Lent to the workers for this one job, since textBand receives only the renderer; the
        // text must not change until it ends.
        overlayText = &text;
        runWorkers(&Renderer::textBand);
        overlayText = nullptr;
        return;
    }
    for (const auto& line : text.getLines()) {
        textMapper->drawText(frameBuffer, width, height, line->text.data(), line->x, line->y);
    }
}

} // namespace quarnel
