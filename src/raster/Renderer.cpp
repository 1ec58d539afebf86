/*
 * Draws tiles, sprites and texts into a frame buffer the caller supplies, beside a depth buffer
 * kept here. Each tile triangle first passes a frame budget of triangles and pixels; it then goes
 * either straight to the texture mapper (the reference path) or into bins that the tile raster
 * draws in one pass with the worker threads. Sprites and texts are shared among the same threads
 * by bands of rows, and sprites spend what the tiles left of the pixel budget. setViewport has to
 * come before drawing, as triangles are otherwise only counted, and beginFrame before each frame,
 * as drawing only runs the budgets down.
 */
#include "raster/Renderer.h"

#include "base/Processors.h"
#include "effects/Partikel.h"
#include "engine/Text.h"
#include "geometry/Triangle.h"
#include "geometry/Vec.h"
#include "base/Logging.h"
#include "lighting/SurfaceCache.h"
#include "raster/TextMapper.h"
#include "raster/TextureMapper.h"
#include "world/Tile.h"

#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>

namespace quarnel {

namespace {

// The picture area a triangle of view-space corners covers, from their projection: at most the
// whole picture, which is also what a corner that projects to no finite point counts as.
std::int64_t coveredPixels(const Triangle& triangle, float distance, std::int64_t picture) {
    float x[3];
    float y[3];
    for (int k = 0; k < 3; ++k) {
        const Vec& corner = triangle.corners[static_cast<std::size_t>(k)];
        // The shift to the picture's centre is left out, since moving a triangle does not change
        // its area.
        x[k] = corner.x / corner.z * distance;
        y[k] = corner.y / corner.z * distance;
    }
    // Half the cross product of two sides; fabs drops the winding. Projected corners (0,0), (4,0),
    // (0,6) give 0.5 * |4 * 6 - 0| = 12. Nothing is clipped, so parts outside the picture count
    // too.
    const double area = 0.5 * std::fabs(static_cast<double>((x[1] - x[0]) * (y[2] - y[0])) -
                                        static_cast<double>((x[2] - x[0]) * (y[1] - y[0])));
    // Negated so that a NaN area, for which every comparison is false, also lands here; the cast
    // below then gets only a finite value smaller than the picture.
    if (!(area < static_cast<double>(picture))) {
        return picture;
    }
    return static_cast<std::int64_t>(area);
}

} // namespace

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

int Renderer::coreCount() {
    return Processors::usable();
}

// Zero or less means one thread per usable core. A pool of another size is only dropped here;
// workers() starts the new one when a draw next needs it.
void Renderer::setThreadCount(int count) {
    threadCount = count <= 0 ? coreCount() : count;
    if (pool != nullptr && pool->size() != threadCount) {
        pool.reset();
    }
}

Renderer::~Renderer() {
    // The pool goes first: its destructor joins the threads, whose jobs use the mappers and
    // buffers released after it.
    pool.reset();
    textureMapper.reset();
    spriteMapper.reset();
    textMapper.reset();
}

void Renderer::setViewport(int newWidth, int newHeight, std::uint8_t* newFrameBuffer, int newProjectionDistance) {
    width = newWidth;
    height = newHeight;
    frameBuffer = newFrameBuffer;
    projectionDistance = newProjectionDistance;
    // Assigning a fresh vector, rather than clearing, gives the old storage back before the new
    // size is requested, so the two need not fit in memory together.
    depthBuffer = std::vector<float>();
    if (width <= 0 || height <= 0) {
        width = 0;
        height = 0;
        return;
    }
    const std::size_t pixelCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    try {
        depthBuffer.resize(pixelCount);
    } catch (const std::bad_alloc&) {
        // An allocation failure is not passed on: the depth buffer stays empty, which canDraw()
        // and drawSprites take as the sign to draw nothing.
        depthBuffer = std::vector<float>();
    } catch (const std::length_error&) {
        depthBuffer = std::vector<float>();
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

void Renderer::clearDepth() {
    if (!depthBuffer.empty()) {
        // A byte fill can set the clear value because all four bytes of a cleared entry are equal.
        // The UnderClear spans rely on this pattern to find pixels no triangle wrote.
        std::memset(depthBuffer.data(), RasterTriangle::clearByte,
                    depthBuffer.size() * sizeof(float));
    }
}

// truncated stays false until a triangle or sprite is left out for lack of budget; spending the
// budget exactly does not set it.
void Renderer::beginFrame(std::int64_t triangleBudget, std::int64_t pixelBudget) {
    trianglesLeft = triangleBudget;
    pixelsLeft = pixelBudget;
    pixelBudgetGiven = pixelBudget;
    truncated = false;
}

bool Renderer::canDraw() const {
    return textureMapper != nullptr && frameBuffer != nullptr && !depthBuffer.empty();
}

RasterTarget Renderer::target() {
    return RasterTarget{frameBuffer, depthBuffer.data(), width, height, spanKernel};
}

void Renderer::restWorkers() {
    if (pool != nullptr) {
        pool->rest();
    }
}

RasterPool* Renderer::workers() {
    if (threadCount <= 1) {
        return nullptr;
    }
    if (pool == nullptr) {
        pool = std::make_unique<RasterPool>(threadCount);
        // threadCount follows the pool down, so later calls do not see a mismatch. Asking
        // setThreadCount for the old number again drops this pool and makes a new attempt.
        if (pool->size() < threadCount) {
            if (Logging* log = Logging::instance()) {
                const std::string message = "Renderer: the system started only " + std::to_string(pool->size()) +
                                            " of the " + std::to_string(threadCount) +
                                            " rendering threads asked for; drawing on those";
                log->error(message.c_str());
            }
            threadCount = pool->size();
        }
    }
    return pool.get(); // with one worker left it runs each job on the calling thread
}

// Charges the tile's triangles in order and returns the leading ones the budget admits. The check
// comes before the charge, so the last one may overshoot: with 100 pixels left, a triangle
// covering 250 is admitted, leaves -150, and the next one is refused. When nothing can be drawn,
// only the triangle budget is charged.
std::span<const Triangle> Renderer::admit(const Tile& tile) {
    // The stored count is not relied on: 12 with 10 triangles in the vector gives 10, and a
    // negative one gives 0.
    const int count = std::clamp(tile.triangleCount, 0, static_cast<int>(tile.triangles.size()));
    const bool drawing = canDraw();
    const float distance = static_cast<float>(projectionDistance);
    const std::int64_t picture = static_cast<std::int64_t>(width) * static_cast<std::int64_t>(height);
    int admitted = 0;
    for (; admitted < count; ++admitted) {
        if (trianglesLeft <= 0 || pixelsLeft <= 0) {
            truncated = true;
            break;
        }
        --trianglesLeft;
        ++triangleCount;
        if (drawing) {
            pixelsLeft -= coveredPixels(tile.triangles[static_cast<std::size_t>(admitted)], distance, picture);
        }
    }
    return std::span<const Triangle>(tile.triangles.data(), static_cast<std::size_t>(admitted));
}

void Renderer::drawReference(std::span<Tile* const> tiles) {
    triangleCount = 0;
    const bool drawing = canDraw();
    const float distance = static_cast<float>(projectionDistance);
    for (Tile* tile : tiles) {
        if (tile == nullptr) {
            continue;
        }
        const std::span<const Triangle> admitted = admit(*tile);
        if (drawing) {
            for (const Triangle& triangle : admitted) {
                textureMapper->drawTriangle(triangle, height, width, distance, frameBuffer, depthBuffer.data());
            }
        }
        if (admitted.size() < static_cast<std::size_t>(std::max(tile->triangleCount, 0))) {
            return; // the budget is spent
        }
    }
}

// Fills one layer's bins without drawing. A triangle whose surface is not in the cache is skipped,
// yet it has already been charged by admit(), just as on the reference path.
void Renderer::queue(std::span<Tile* const> tiles, RasterBins::Layer layer, bool depthTest) {
    triangleCount = 0;
    RasterBins& bins = tileRaster.getBins();
    bins.startList(layer, depthTest);
    const bool drawing = canDraw();
    SurfaceCache* cache = SurfaceCache::exists() ? SurfaceCache::instance() : nullptr;
    for (Tile* tile : tiles) {
        if (tile == nullptr) {
            continue;
        }
        const std::span<const Triangle> admitted = admit(*tile);
        for (const Triangle& triangle : admitted) {
            // As the texture mapper does, per triangle: a hit marks the surface as used.
            const Surface* surface =
                drawing && cache != nullptr ? cache->lookup(triangle.surfaceId, triangle.surfaceSlot) : nullptr;
            if (surface != nullptr) {
                bins.add(layer, triangle, surface->texelImage());
            }
        }
        if (admitted.size() < static_cast<std::size_t>(std::max(tile->triangleCount, 0))) {
            return; // the budget is spent
        }
    }
}

// Both paths charge the sky before the tiles, so the budget cuts at the same triangle. Each list
// restarts triangleCount, which therefore ends up counting the tiles only.
void Renderer::drawSkyAndTiles(std::span<Tile* const> skyFaces, std::span<Tile* const> tiles) {
    if (referenceRaster) {
        setDepthTest(false);
        drawReference(skyFaces);
        setDepthTest(true);
        // The depth is cleared after the sky, so that the tiles are tested only against each
        // other.
        clearDepth();
        drawReference(tiles);
        return;
    }
    queue(skyFaces, RasterBins::Layer::Sky, false);
    queue(tiles, RasterBins::Layer::Tiles, true);
    tileRaster.draw(TileRaster::Pass::SkyUnderTiles, target(), static_cast<float>(projectionDistance), workers(),
                    threadCount);
}

void Renderer::drawTiles(std::span<Tile* const> tiles) {
    if (referenceRaster) {
        drawReference(tiles);
        return;
    }
    // The texture mapper holds the depth test setting for both paths, so it is read back from
    // there.
    const bool depthTest = textureMapper != nullptr && textureMapper->getDepthTest();
    tileRaster.getBins().startList(RasterBins::Layer::Sky, false);
    queue(tiles, RasterBins::Layer::Tiles, depthTest);
    tileRaster.draw(TileRaster::Pass::Tiles, target(), static_cast<float>(projectionDistance), workers(),
                    threadCount);
}

// Takes bands until none is left, whichever worker this is. Every band goes through all quads in
// list order, so sprites that overlap within it are painted in that order.
void Renderer::SpriteBands::work(int worker) {
    WorkShares::Cursor cursor(worker);
    for (int band = 0; bands.next(cursor, band);) {
        for (const SpriteMapper::Quad& quad : quads) {
            SpriteMapper::drawRows(quad, renderer.frameBuffer, renderer.depthBuffer.data(), renderer.width,
                                   renderer.height, RowBand{band, renderer.threadCount});
        }
    }
}

void Renderer::TextBands::work(int worker) {
    WorkShares::Cursor cursor(worker);
    for (int band = 0; bands.next(cursor, band);) {
        for (const auto& line : text->getLines()) {
            renderer.textMapper->drawText(renderer.frameBuffer, renderer.width, renderer.height, line->text.data(),
                                          line->x, line->y, RowBand{band, renderer.threadCount});
        }
    }
}

// Sprites are charged in list order before being drawn. With several threads they are first
// prepared here into quads, then drawn by the workers; otherwise each is drawn at once.
void Renderer::drawSprites(std::span<Partikel* const> particles) {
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
        // A particle that is not alive costs nothing, but still needs some budget left to get past
        // the check above.
        if (particle.isAlive()) {
            // Corners 0 and 2 are taken as opposite ones: 20 across and 10 down cost 200 pixels.
            const double across = static_cast<double>(particle.corners[2].x) - particle.corners[0].x;
            const double down = static_cast<double>(particle.corners[0].y) - particle.corners[2].y;
            const double area = std::fabs(across * down);
            // A NaN area fails the comparison and costs the whole picture, as in coveredPixels.
            pixelsLeft -=
                area < picture ? static_cast<std::int64_t>(area) : static_cast<std::int64_t>(picture);
        }
        return true;
    };
    if (!referenceRaster && threadCount > 1) {
        // Each particle's picture step runs here, in list order; the workers share the rows.
        std::vector<SpriteMapper::Quad>& quads = spriteBands.quads;
        quads.clear();
        for (Partikel* particle : particles) {
            if (particle == nullptr) {
                continue;
            }
            if (!withinBudget(*particle)) {
                break;
            }
            SpriteMapper::Quad quad;
            if (spriteMapper->prepare(frameBuffer, depthBuffer.data(), *particle, width, height, quad)) {
                quads.push_back(quad);
            }
        }
        if (!quads.empty()) {
            spriteBands.bands.start(threadCount, 1);
            workers()->run(spriteBands);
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
    if (textMapper == nullptr || frameBuffer == nullptr) {
        return;
    }
    if (!referenceRaster && threadCount > 1) {
        // The job only borrows the text. run() returns after every call made has returned, so the
        // pointer can be cleared right after it.
        textBands.text = &text;
        textBands.bands.start(threadCount, 1);
        workers()->run(textBands);
        textBands.text = nullptr;
        return;
    }
    for (const auto& line : text.getLines()) {
        textMapper->drawText(frameBuffer, width, height, line->text.data(), line->x, line->y);
    }
}

// Draws on a copy, leaving the given picture unchanged. The result points into planPicture, so the
// next call overwrites it or may move it; with a null picture or no viewport the argument itself
// comes back.
const std::uint8_t* Renderer::drawPlan(const std::uint8_t* picture, std::span<const PlanMapper::Line> lines,
                                       std::span<const PlanMapper::Square> squares,
                                       std::span<const Text* const> texts) {
    if (picture == nullptr || width <= 0 || height <= 0) {
        return picture;
    }
    // The given picture must hold this many bytes, as all of them are copied.
    const std::size_t bytes = static_cast<std::size_t>(rowBytes(width)) * static_cast<std::size_t>(height);
    planPicture.resize(bytes);
    std::copy(picture, picture + bytes, planPicture.begin());
    PlanMapper::draw(planPicture.data(), width, height, lines, squares);
    for (const Text* text : texts) {
        if (text == nullptr || textMapper == nullptr) {
            continue;
        }
        for (const auto& line : text->getLines()) { // every record, as drawTexts draws them
            textMapper->drawText(planPicture.data(), width, height, line->text.data(), line->x, line->y);
        }
    }
    return planPicture.data();
}

} // namespace quarnel
