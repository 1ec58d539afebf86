#include "raster/Renderer.h"

#include "base/Clock.h"
#include "engine/TileHandOff.h"
#include "base/VirtualTimeSource.h"
#include "lighting/Material.h"
#include "lighting/MaterialManager.h"
#include "lighting/SurfaceCache.h"
#include "lighting/Texture.h"
#include "support/TestMaterials.h"
#include "raster/SpanKernel.h"
#include "raster/TextureMapper.h"
#include "world/Tile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace quarnel {
namespace {

constexpr int frameWidth = 640;
constexpr int frameHeight = 400;
constexpr int frameStride = 1920;
constexpr int frameDistance = 554; // the projection distance of a 640-pixel-wide view

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setSource(&clock);
        materials.reset(MaterialManager::instance());
        cache.reset(SurfaceCache::instance());
        renderer.reset(Renderer::instance());
        test::addMaterial(*materials, 64, 32);  // material 0
        test::addMaterial(*materials, 256, 32); // material 1
        frame.assign(frameStride * frameHeight, 7);
    }
    void TearDown() override {
        renderer.reset();
        cache.reset();
        materials.reset();
        Clock::setSource(nullptr);
    }

    // A surface of material 0 whose texel (s, t) reads blue s, green t, red 200.
    SurfaceHandle codedSurface() {
        const SurfaceHandle handle = cache->makeSurface(materials->textures[0].get());
        Surface* surface = cache->lookup(handle.id, handle.slot);
        EXPECT_NE(surface, nullptr);
        for (int j = 0; j < 64 * 32; ++j) {
            surface->pixels[3 * j] = static_cast<std::uint8_t>(j & 63);
            surface->pixels[3 * j + 1] = static_cast<std::uint8_t>(j >> 6);
            surface->pixels[3 * j + 2] = 200;
        }
        return handle;
    }
    // A tile of material 0 lying in the plane z = depth with the texture's axes along x and y,
    // texel (0, 0) at the origin; its clip buffer holds the given points, fanned as the tile pass
    // fans them.
    static void flatTile(Tile& tile, float depth, const std::vector<Vec>& clip, SurfaceHandle handle) {
        tile.materialId = 0;
        tile.workVertices[0].set(0, 0, depth, 0, 0);
        tile.workVertices[1].set(64, 0, depth, 1, 0);
        tile.workVertices[2].set(64, 32, depth, 1, 1);
        tile.clipCount = static_cast<int>(clip.size());
        for (std::size_t i = 0; i < clip.size(); ++i) {
            tile.clipVertices[i].set(clip[i].x, clip[i].y, clip[i].z, 0, 0);
        }
        tile.surfaceId = handle.id;
        tile.surfaceSlot = handle.slot;
        TileHandOff::computeTexelCoordinates(tile);
        TileHandOff::buildTriangles(tile);
    }
    const std::uint8_t* pixelAt(int column, int memoryRow) const {
        return frame.data() + memoryRow * frameStride + 3 * column;
    }
    float depthAt(int column, int memoryRow) const {
        return renderer->getDepthBuffer()[memoryRow * frameWidth + column];
    }

    VirtualTimeSource clock{1000};
    std::unique_ptr<MaterialManager> materials;
    std::unique_ptr<SurfaceCache> cache;
    std::unique_ptr<Renderer> renderer;
    std::vector<std::uint8_t> frame;
};

TEST_F(RendererTest, SetViewportPaintsGreyAndClearDepthFillsWith0x50) {
    EXPECT_EQ(renderer->getDepthBuffer(), nullptr);
    EXPECT_TRUE(renderer->getTextureMapper()->getDepthTest());
    renderer->setViewport(frameWidth, frameHeight, frame.data(), frameDistance);
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](std::uint8_t b) { return b == 128; }));
    ASSERT_NE(renderer->getDepthBuffer(), nullptr);

    renderer->clearDepth();
    const float* depth = renderer->getDepthBuffer();
    EXPECT_TRUE(
        std::all_of(depth, depth + frameWidth * frameHeight, [](float f) { return f == 13979697152.0f; }));

    // A second viewport replaces the buffers and paints only its own pixels.
    std::fill(frame.begin(), frame.end(), 7);
    renderer->setViewport(320, 200, frame.data(), 277);
    EXPECT_EQ(frame[320 * 200 * 3 - 1], 128);
    EXPECT_EQ(frame[320 * 200 * 3], 7);
}

TEST_F(RendererTest, ViewportWithoutPixelsDrawsNothing) {
    const SurfaceHandle handle = codedSurface();
    Tile tile;
    flatTile(tile, 100, {{0, 0, 100}, {30, 0, 100}, {0, 30, 100}}, handle);
    Tile* tiles[] = {&tile};
    for (const std::array<int, 2> size : {std::array<int, 2>{0, 400}, {640, -1}}) {
        renderer->setViewport(size[0], size[1], frame.data(), frameDistance);
        EXPECT_EQ(renderer->getDepthBuffer(), nullptr);
        renderer->clearDepth();
        renderer->drawTiles(tiles);
        EXPECT_EQ(renderer->getTriangleCount(), 1);
        EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](std::uint8_t b) { return b == 7; }));
    }
}

TEST_F(RendererTest, CornerOnTheViewAxisLandsOnTheCentrePixel) {
    renderer->setViewport(frameWidth, frameHeight, frame.data(), frameDistance);
    renderer->clearDepth();
    Tile tile;
    flatTile(tile, 100, {{0, 0, 100}, {30, 0, 100}, {0, 30, 100}}, codedSurface());
    Tile* tiles[] = {&tile};
    renderer->drawTiles(tiles);
    EXPECT_EQ(renderer->getTriangleCount(), 1);
    // Picture column 320, picture row 200 is memory row 199; the triangle grows right and up.
    const std::uint8_t* centre = pixelAt(320, 199);
    EXPECT_EQ(centre[0], 0);
    EXPECT_EQ(centre[1], 0);
    EXPECT_EQ(centre[2], 200);
    EXPECT_FLOAT_EQ(depthAt(320, 199), 100.0f);
    EXPECT_EQ(pixelAt(319, 199)[2], 128);
    EXPECT_EQ(pixelAt(320, 200)[2], 128);
    // 30 units at depth 100 are 166.2 pixels: column 485 is the last one right of the corner.
    EXPECT_EQ(pixelAt(485, 199)[2], 200);
    EXPECT_EQ(pixelAt(486, 199)[2], 128);
    EXPECT_EQ(pixelAt(400, 199)[0], 14); // texel column trunc(80.5 * 100 / 554)
}

TEST_F(RendererTest, DrawTilesCountsEveryTriangleAndDrawsOnlyCachedSurfaces) {
    renderer->setViewport(frameWidth, frameHeight, frame.data(), frameDistance);
    renderer->clearDepth();
    const SurfaceHandle handle = codedSurface();
    const SurfaceHandle stale = cache->makeSurface(materials->textures[0].get());
    cache->slots[static_cast<std::size_t>(stale.slot)].reset();

    Tile drawn, portal, lost;
    flatTile(drawn, 100, {{-20, -20, 100}, {20, -20, 100}, {30, 0, 100}, {20, 20, 100}, {-20, 20, 100}},
             handle);
    flatTile(portal, 100, {{-50, -50, 100}, {50, -50, 100}, {50, 50, 100}, {-50, 50, 100}}, SurfaceHandle{});
    flatTile(lost, 100, {{-50, -50, 100}, {50, -50, 100}, {50, 50, 100}, {-50, 50, 100}}, stale);
    Tile* tiles[] = {&portal, &drawn, nullptr, &lost};
    renderer->drawTiles(tiles);
    EXPECT_EQ(renderer->getTriangleCount(), 2 + 3 + 2);
    EXPECT_EQ(pixelAt(320, 199)[2], 200);
    EXPECT_EQ(pixelAt(320 + 200, 199)[2], 128); // inside the portal and the lost tile only
    EXPECT_EQ(pixelAt(320, 199 - 150)[2], 128);

    // The count restarts with every call.
    Tile* none[] = {&portal};
    renderer->drawTiles(none);
    EXPECT_EQ(renderer->getTriangleCount(), 2);
}

TEST_F(RendererTest, DepthTestSwitchDecidesWhetherFartherTilesShow) {
    renderer->setViewport(frameWidth, frameHeight, frame.data(), frameDistance);
    renderer->clearDepth();
    const SurfaceHandle handle = codedSurface();
    Tile nearTile, farTile;
    flatTile(nearTile, 100, {{0, 0, 100}, {30, 0, 100}, {0, 30, 100}}, handle);
    flatTile(farTile, 200, {{0, 0, 200}, {60, 0, 200}, {0, 60, 200}}, handle);
    Tile* nearList[] = {&nearTile};
    Tile* farList[] = {&farTile};
    renderer->drawTiles(nearList);
    ASSERT_EQ(pixelAt(400, 199)[0], 14);

    renderer->drawTiles(farList); // the far tile's texel 29 stays hidden
    EXPECT_EQ(pixelAt(400, 199)[0], 14);
    renderer->setDepthTest(false);
    EXPECT_FALSE(renderer->getTextureMapper()->getDepthTest());
    renderer->drawTiles(farList);
    EXPECT_EQ(pixelAt(400, 199)[0], 29); // trunc(80.5 * 200 / 554)
    EXPECT_FLOAT_EQ(depthAt(400, 199), 100.0f);
    renderer->setDepthTest(true);
}

// The frame's sky and tiles in one step, by the reference rasterizer and by the fast paths (which
// draw the sky last, under the tiles): the same frame and depth bytes, also when a tile writes a
// depth equal to the clear value, where the depth buffer cannot tell that a tile wrote.
TEST_F(RendererTest, SkyUnderTheTilesGivesTheReferenceBytes) {
    const float clear = RasterTriangle::clearDepth;
    const float tileDepths[] = {100.0f, clear};
    const SurfaceHandle handle = codedSurface();
    for (const float depth : tileDepths) {
        const float scale = depth / 100.0f;
        std::vector<std::uint8_t> reference;
        std::vector<float> referenceDepth;
        // 0 threads: the reference; then each kernel on 1 and 3 threads.
        std::vector<std::pair<int, SpanKernel>> runs = {{0, SpanKernel::Scalar}};
        for (const SpanKernel kernel : runnableSpanKernels()) {
            runs.insert(runs.end(), {{1, kernel}, {3, kernel}});
        }
        for (const auto& [threads, kernel] : runs) {
            frame.assign(frameStride * frameHeight, 7);
            renderer->setViewport(frameWidth, frameHeight, frame.data(), frameDistance);
            renderer->setReferenceRaster(threads == 0);
            renderer->setThreadCount(threads == 0 ? 1 : threads);
            renderer->setSpanKernel(kernel);
            Tile sky, tile;
            flatTile(sky, 400, {{-400, -300, 400}, {400, -300, 400}, {400, 300, 400}, {-400, 300, 400}}, handle);
            flatTile(tile, depth,
                     {{-30 * scale, -20 * scale, depth}, {40 * scale, -20 * scale, depth}, {0, 40 * scale, depth}},
                     handle);
            Tile* skyList[] = {&sky};
            Tile* tileList[] = {&tile};
            renderer->drawSkyAndTiles(skyList, tileList);
            EXPECT_EQ(renderer->getTriangleCount(), 1);
            const std::vector<float> depthNow(renderer->getDepthBuffer(),
                                              renderer->getDepthBuffer() + frameWidth * frameHeight);
            if (threads == 0) {
                reference = frame;
                referenceDepth = depthNow;
                continue;
            }
            EXPECT_EQ(frame, reference) << "tile depth " << depth << ", threads " << threads << ", "
                                        << spanKernelName(kernel);
            EXPECT_EQ(depthNow, referenceDepth) << "tile depth " << depth << ", threads " << threads << ", "
                                                << spanKernelName(kernel);
        }
        // The tile covers the centre in every case and the sky its surroundings.
        EXPECT_EQ(reference[199 * frameStride + 3 * 320 + 2], 200);
        EXPECT_EQ(referenceDepth[199 * frameWidth + 320], depth);
        EXPECT_NE(reference[3 * 1], 7);
    }
    renderer->setReferenceRaster(false);
    renderer->setSpanKernel(bestSpanKernel());
}

// The frame's step clears the depth buffer whatever it draws, also with no tiles (or nothing at
// all): what an earlier draw left in it is gone, and the sky writes no depth.
TEST_F(RendererTest, TheFrameStepClearsTheDepthAlsoWithoutTiles) {
    const SurfaceHandle handle = codedSurface();
    for (const bool withSky : {false, true}) {
        for (int threads : {0, 1, 3}) {
            SCOPED_TRACE(testing::Message() << (withSky ? "sky" : "nothing") << ", threads " << threads);
            frame.assign(frameStride * frameHeight, 7);
            renderer->setViewport(frameWidth, frameHeight, frame.data(), frameDistance);
            renderer->setReferenceRaster(threads == 0);
            renderer->setThreadCount(threads == 0 ? 1 : threads);
            renderer->clearDepth();
            Tile sky, tile;
            flatTile(tile, 100, {{-30, -20, 100}, {40, -20, 100}, {0, 40, 100}}, handle);
            flatTile(sky, 400, {{-400, -300, 400}, {400, -300, 400}, {400, 300, 400}, {-400, 300, 400}}, handle);
            Tile* tileList[] = {&tile};
            renderer->drawTiles(tileList);
            ASSERT_EQ(depthAt(320, 199), 100.0f);
            Tile* skyList[] = {&sky};
            renderer->drawSkyAndTiles(withSky ? std::span<Tile* const>(skyList) : std::span<Tile* const>(),
                                      std::span<Tile* const>());
            EXPECT_EQ(renderer->getTriangleCount(), 0);
            EXPECT_TRUE(renderer->getTextureMapper()->getDepthTest());
            const float* depth = renderer->getDepthBuffer();
            EXPECT_TRUE(std::all_of(depth, depth + frameWidth * frameHeight,
                                    [](float f) { return f == RasterTriangle::clearDepth; }));
            // The sky covers the picture; without it the grey of the viewport stays.
            EXPECT_EQ(pixelAt(0, 0)[2], withSky ? 200 : 128);
        }
    }
    renderer->setReferenceRaster(false);
}

} // namespace
} // namespace quarnel
