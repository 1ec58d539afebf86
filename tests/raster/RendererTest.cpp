/*
 * Draws hand-placed tiles into a 640 x 400 frame and checks the bytes, depths and triangle counts
 * that result. A tile's work vertices fix how its texture lies in space, computeTexelCoordinates
 * turns its clip points into texels, and drawTiles draws them as a triangle fan from the surface
 * its handle names. The fixture owns the material manager, surface cache and renderer, and each
 * test starts with two materials and a frame full of 7. Tests that draw call setViewport first,
 * because the depth buffer does not exist before it, and then clearDepth.
 */
#include "raster/Renderer.h"

#include "base/Clock.h"
#include "base/VirtualTimeSource.h"
#include "lighting/Material.h"
#include "lighting/MaterialManager.h"
#include "lighting/SurfaceCache.h"
#include "lighting/Texture.h"
#include "raster/TextureMapper.h"
#include "visibility/Frustum.h"
#include "world/Tile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace quarnel {
namespace {

constexpr int frameWidth = 640;
constexpr int frameHeight = 400;
// Bytes per frame row: 640 pixels of 3 bytes.
constexpr int frameStride = 1920;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setSource(&clock);
        materials.reset(MaterialManager::instance());
        cache.reset(SurfaceCache::instance());
        renderer.reset(Renderer::instance());
        addMaterial(64, 32);  // material 0
        addMaterial(256, 32); // material 1
        // The value 7 marks bytes nobody has written; it differs from the viewport's grey 128 and
        // from the surface's red 200.
        frame.assign(frameStride * frameHeight, 7);
    }
    void TearDown() override {
        // Destroyed in the reverse of the order they were made, while the clock source is still in
        // place.
        renderer.reset();
        cache.reset();
        materials.reset();
        Clock::setSource(nullptr);
    }

    void addMaterial(int width, int height) {
        auto texture = std::make_unique<Texture>();
        texture->create(width, Image::Indexed8, height);
        auto material = std::make_unique<Material>();
        // The size is read before the texture is pushed, so it is the index the new texture is
        // about to get.
        material->textureIndices.push_back(static_cast<int>(materials->textures.size()));
        materials->textures.push_back(std::move(texture));
        materials->materials.push_back(std::move(material));
    }
    // A surface of material 0 whose texel (s, t) reads blue s, green t, red 200.
    SurfaceHandle codedSurface() {
        const SurfaceHandle handle = cache->makeSurface(materials->textures[0].get());
        Surface* surface = cache->lookup(handle.id, handle.slot);
        EXPECT_NE(surface, nullptr);
        // With 64 texels a row, the low six bits of j are the column and the rest is the row: j =
        // 200 gives s = 8, t = 3.
        for (int j = 0; j < 64 * 32; ++j) {
            surface->pixels[3 * j] = static_cast<std::uint8_t>(j & 63);
            surface->pixels[3 * j + 1] = static_cast<std::uint8_t>(j >> 6);
            // A constant red tells a drawn pixel from the grey background whatever texel it shows.
            surface->pixels[3 * j + 2] = 200;
        }
        return handle;
    }
    // A tile of material 0 lying in the plane z = depth with the texture's axes along x and y,
    // texel (0, 0) at the origin; its clip buffer holds the given points.
    static void flatTile(Tile& tile, float depth, const std::vector<Vec>& clip, SurfaceHandle handle) {
        tile.materialId = 0;
        // Over 64 units u runs from 0 to 1, and over 32 units v does, so the 64 x 32 texture lies
        // at one texel per unit.
        tile.workVertices[0].set(0, 0, depth, 0, 0);
        tile.workVertices[1].set(64, 0, depth, 1, 0);
        tile.workVertices[2].set(64, 32, depth, 1, 1);
        tile.clipCount = static_cast<int>(clip.size());
        for (std::size_t i = 0; i < clip.size(); ++i) {
            // The u and v given here stay 0, since texels are worked out from the positions.
            tile.clipVertices[i].set(clip[i].x, clip[i].y, clip[i].z, 0, 0);
        }
        tile.surfaceId = handle.id;
        tile.surfaceSlot = handle.slot;
        // Comes last because it reads the material, the work vertices and the clip points set
        // above.
        computeTexelCoordinates(tile);
    }
    const std::uint8_t* pixelAt(int column, int memoryRow) const {
        return frame.data() + memoryRow * frameStride + 3 * column;
    }
    // The depth buffer holds one float per pixel, so its rows are 640 entries apart, not 1920.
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
    renderer->setViewport(frameWidth, frameHeight, frame.data());
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](std::uint8_t b) { return b == 128; }));
    ASSERT_NE(renderer->getFrustum(), nullptr);
    EXPECT_EQ(renderer->getFrustum()->projectionDistance, 554);
    ASSERT_NE(renderer->getDepthBuffer(), nullptr);

    renderer->clearDepth();
    const float* depth = renderer->getDepthBuffer();
    // With all four bytes at 0x50 a float has the bit pattern 0x50505050, which is exactly
    // 13979697152, so comparing for equality is sound.
    EXPECT_TRUE(
        std::all_of(depth, depth + frameWidth * frameHeight, [](float f) { return f == 13979697152.0f; }));

    // A second viewport replaces the buffers and paints only its own pixels.
    std::fill(frame.begin(), frame.end(), 7);
    renderer->setViewport(320, 200, frame.data());
    // The projection distance follows the width: half of 640 gives half of 554.
    EXPECT_EQ(renderer->getFrustum()->projectionDistance, 277);
    // A 320 x 200 picture takes 192000 bytes, so byte 191999 is the last one painted and byte
    // 192000 keeps its 7.
    EXPECT_EQ(frame[320 * 200 * 3 - 1], 128);
    EXPECT_EQ(frame[320 * 200 * 3], 7);
}

TEST_F(RendererTest, ViewportWithoutPixelsDrawsNothing) {
    const SurfaceHandle handle = codedSurface();
    Tile tile;
    flatTile(tile, 100, {{0, 0, 100}, {30, 0, 100}, {0, 30, 100}}, handle);
    Tile* tiles[] = {&tile};
    // One size has a zero width, the other a negative height; neither may give a depth buffer or
    // touch the frame.
    for (const std::array<int, 2> size : {std::array<int, 2>{0, 400}, {640, -1}}) {
        renderer->setViewport(size[0], size[1], frame.data());
        EXPECT_EQ(renderer->getDepthBuffer(), nullptr);
        renderer->clearDepth();
        renderer->drawTiles(tiles);
        // The triangle is counted although there is no picture to draw it in.
        EXPECT_EQ(renderer->getTriangleCount(), 1);
        EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](std::uint8_t b) { return b == 7; }));
    }
}

TEST_F(RendererTest, TexelCoordinatesFollowTheTileAtOneTexelPerUnit) {
    struct Case {
        int material;
        std::array<Vertex, 3> work;
        Vec clip;
        float s, t;
    };
    const std::array<Vertex, 3> flat{{{0, 0, 10, 0, 0}, {64, 0, 10, 1, 0}, {64, 32, 10, 1, 1}}};
    const std::array<Vertex, 3> stretched{{{0, 0, 10, 0, 0}, {64, 0, 10, 2, 0}, {64, 32, 10, 2, 3}}};
    const std::array<Vertex, 3> offset{
        {{0, 0, 10, 0.25f, 0.5f}, {64, 0, 10, 1.25f, 0.5f}, {64, 32, 10, 1.25f, 1.5f}}};
    const std::array<Vertex, 3> sideWall{{{5, 0, 20, 0, 0}, {5, 0, -44, 1, 0}, {5, 32, -44, 1, 1}}};
    const std::array<Vertex, 3> diagonal{{{0, 0, 10, 0, 0}, {8, 0, 18, 1, 0}, {8, 32, 18, 1, 1}}};
    const std::array<Vertex, 3> wide{{{0, 0, 10, 0, 0}, {256, 0, 10, 1, 0}, {256, 32, 10, 1, 1}}};
    // All three vertices share one u, v, so no texture direction can be derived; 0.5 * 64 and 0.5
    // * 32 give the texel (32, 16) expected below.
    const std::array<Vertex, 3> noAxes{
        {{0, 0, 10, 0.5f, 0.5f}, {64, 0, 10, 0.5f, 0.5f}, {64, 32, 10, 0.5f, 0.5f}}};
    // A position along an axis gets 0.5 added and its fraction cut, and is then clamped to the
    // texture: 63.4 becomes 63.9 and gives 63, while -3 becomes -2.5 and gives -2 before the
    // clamp. Huge values must end at the nearest edge and NaN at 0.
    const Case cases[] = {
        {0, flat, {10, 5, 10}, 10, 5},
        {0, flat, {0, 0, 10}, 0, 0},
        {0, flat, {63.4f, 31.4f, 10}, 63, 31},
        {0, flat, {63.9f, 31.9f, 10}, 63, 31}, // 64 and 32 are clamped to the last texel
        {0, flat, {-3, -0.2f, 10}, 0, 0},      // -2 is clamped to 0
        {0, flat, {1e30f, -1e30f, 10}, 63, 0},
        {0, flat, {nan, nan, 10}, 0, 0},
        {0, stretched, {10, 5, 10}, 10, 5}, // u, v of vertices 1 and 2 give directions only
        {0, offset, {10, 5, 10}, 26, 21},   // vertex 0's u, v place texel (16, 16) there
        {0, sideWall, {5, 3, 10}, 10, 3},   // texture running along -z
        {0, diagonal, {8, 0, 18}, 11, 0},   // 11.31 units along the axis
        {1, wide, {254.4f, 5, 10}, 254, 5},
        {1, wide, {255.6f, 5, 10}, 255, 5}, // 256 is clamped to 255
        {1, wide, {300, 5, 10}, 255, 5},
        {0, noAxes, {40, 20, 10}, 32, 16}, // no texture axes: every vertex gets vertex 0's texel
        {7, flat, {10, 5, 10}, 0, 0},      // no such material
    };
    for (const Case& k : cases) {
        Tile tile;
        tile.materialId = k.material;
        for (int i = 0; i < 3; ++i) {
            tile.workVertices[i].assign(k.work[i]);
        }
        tile.clipCount = 2;
        // Entry 0 is only a filler, entry 1 holds the point under test, and entry 2 lies beyond
        // clipCount.
        tile.clipVertices[0].assign(k.work[0]);
        tile.clipVertices[1].assign(k.clip);
        // Clamped results are never negative, so -9 can only mean that an entry was not written.
        tile.texelU.fill(-9);
        tile.texelV.fill(-9);
        computeTexelCoordinates(tile);
        EXPECT_EQ(tile.texelU[1], k.s) << "clip (" << k.clip.x << ", " << k.clip.y << ", " << k.clip.z << ")";
        EXPECT_EQ(tile.texelV[1], k.t) << "clip (" << k.clip.x << ", " << k.clip.y << ", " << k.clip.z << ")";
        EXPECT_EQ(tile.texelU[2], -9); // only clipCount entries are written
    }
}

TEST_F(RendererTest, FanTriangulationGivesClipCountMinusTwoTriangles) {
    struct Case {
        int clipCount, triangles;
    };
    // Fewer than three points make no triangle, and negative counts are treated the same way.
    // Counts above 9 are limited to 9, so 40 gives 7 triangles.
    const Case cases[] = {{-4, 0}, {0, 0}, {2, 0}, {3, 1}, {4, 2}, {5, 3}, {8, 6}, {9, 7}, {40, 7}};
    for (const Case& k : cases) {
        Tile tile;
        tile.clipCount = k.clipCount;
        buildTriangles(tile);
        EXPECT_EQ(tile.triangleCount, k.triangles) << k.clipCount;
    }

    materials->textures[1]->colorKey = 9;
    Tile tile;
    tile.materialId = 1;
    tile.surfaceId = 42;
    tile.surfaceSlot = 17;
    tile.clipCount = 5;
    for (int i = 0; i < 5; ++i) {
        // Each field gets its own offset so that a mixed-up vertex shows: vertex 3 is at (3, 30,
        // 103) with texel (4, 23). The triangles must take those texels and not the 0.5 in u and
        // v.
        tile.clipVertices[i].set(static_cast<float>(i), 10.0f * i, 100.0f + i, 0.5f, 0.5f);
        tile.texelU[i] = 1.0f + i;
        tile.texelV[i] = 20.0f + i;
    }
    buildTriangles(tile);
    ASSERT_EQ(tile.triangleCount, 3);
    // Triangle i joins vertex 0 with vertices i + 1 and i + 2.
    const int fan[3][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}};
    for (int i = 0; i < 3; ++i) {
        const Triangle& triangle = tile.triangles[i];
        for (int k = 0; k < 3; ++k) {
            const int v = fan[i][k];
            EXPECT_EQ(triangle.corners[k].x, static_cast<float>(v));
            EXPECT_EQ(triangle.corners[k].z, 100.0f + v);
            EXPECT_EQ(triangle.texCoords[k].u, 1.0f + v);
            EXPECT_EQ(triangle.texCoords[k].v, 20.0f + v);
        }
        EXPECT_EQ(triangle.surfaceId, 42);
        EXPECT_EQ(triangle.surfaceSlot, 17);
        EXPECT_EQ(triangle.colorKey, 9);
    }
}

TEST_F(RendererTest, FanTakesTheColourKeyOfTheTextureTheMaterialShowsNow) {
    materials->textures[0]->colorKey = 3;
    materials->textures[1]->colorKey = 7;
    materials->materials.push_back(std::make_unique<Material>()); // material 2 shows no texture
    materials->materials[0]->textureIndices = {1};                // material 0 now shows texture 1
    struct Case {
        int material, colorKey;
    };
    // Material 0 must give texture 1's key 7, not the 3 of the texture it showed at first. A
    // material without a texture and the ids 3 and -1, which name no material, give -1.
    const Case cases[] = {{0, 7}, {1, 7}, {2, -1}, {3, -1}, {-1, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.material);
        Tile tile;
        tile.materialId = k.material;
        tile.clipCount = 4;
        tile.triangles[1].colorKey = 100; // a key left from an earlier frame
        buildTriangles(tile);
        ASSERT_EQ(tile.triangleCount, 2);
        EXPECT_EQ(tile.triangles[0].colorKey, k.colorKey);
        EXPECT_EQ(tile.triangles[1].colorKey, k.colorKey);
    }
}

TEST_F(RendererTest, CornerOnTheViewAxisLandsOnTheCentrePixel) {
    renderer->setViewport(frameWidth, frameHeight, frame.data());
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
    // Memory rows run against y: the triangle extends towards smaller rows, so row 200 lies just
    // outside it, as column 319 does on the left.
    EXPECT_EQ(pixelAt(319, 199)[2], 128);
    EXPECT_EQ(pixelAt(320, 200)[2], 128);
    // 30 units at depth 100 are 166.2 pixels: column 485 is the last one right of the corner.
    EXPECT_EQ(pixelAt(485, 199)[2], 200);
    EXPECT_EQ(pixelAt(486, 199)[2], 128);
    EXPECT_EQ(pixelAt(400, 199)[0], 14); // texel column trunc(80.5 * 100 / 554)
}

TEST_F(RendererTest, DrawTilesCountsEveryTriangleAndDrawsOnlyCachedSurfaces) {
    renderer->setViewport(frameWidth, frameHeight, frame.data());
    renderer->clearDepth();
    const SurfaceHandle handle = codedSurface();
    const SurfaceHandle stale = cache->makeSurface(materials->textures[0].get());
    // The slot is emptied after the handle was given out, so the handle now names a surface that
    // is gone.
    cache->slots[static_cast<std::size_t>(stale.slot)].reset();

    Tile drawn, portal, lost;
    flatTile(drawn, 100, {{-20, -20, 100}, {20, -20, 100}, {30, 0, 100}, {20, 20, 100}, {-20, 20, 100}},
             handle);
    // A default handle refers to no surface, so this tile is counted but leaves no pixels.
    flatTile(portal, 100, {{-50, -50, 100}, {50, -50, 100}, {50, 50, 100}, {-50, 50, 100}}, SurfaceHandle{});
    flatTile(lost, 100, {{-50, -50, 100}, {50, -50, 100}, {50, 50, 100}, {-50, 50, 100}}, stale);
    Tile* tiles[] = {&portal, &drawn, nullptr, &lost};
    renderer->drawTiles(tiles);
    // Fans of 4, 5 and 4 points give 2, 3 and 2 triangles, and the null entry adds none.
    EXPECT_EQ(renderer->getTriangleCount(), 2 + 3 + 2);
    EXPECT_EQ(pixelAt(320, 199)[2], 200);
    // At 5.54 pixels per unit the drawn tile ends 166 columns right of the centre and 110 rows
    // above it, while the other two reach 277 both ways. The points 200 columns and 150 rows away
    // therefore show grey only if neither of those was drawn.
    EXPECT_EQ(pixelAt(320 + 200, 199)[2], 128); // inside the portal and the lost tile only
    EXPECT_EQ(pixelAt(320, 199 - 150)[2], 128);

    // The count restarts with every call.
    Tile* none[] = {&portal};
    renderer->drawTiles(none);
    EXPECT_EQ(renderer->getTriangleCount(), 2);
}

TEST_F(RendererTest, DepthTestSwitchDecidesWhetherFartherTilesShow) {
    renderer->setViewport(frameWidth, frameHeight, frame.data());
    renderer->clearDepth();
    const SurfaceHandle handle = codedSurface();
    Tile nearTile, farTile;
    flatTile(nearTile, 100, {{0, 0, 100}, {30, 0, 100}, {0, 30, 100}}, handle);
    // Twice the size at twice the depth covers the same pixels as the near tile, so only depth and
    // texel tell the two apart.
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
    // With the depth test off the far tile replaces the colour but leaves the stored depth at the
    // near tile's value.
    EXPECT_FLOAT_EQ(depthAt(400, 199), 100.0f);
    renderer->setDepthTest(true);
}

// The sky pass followed by the tile pass, by the reference rasterizer and by the fast paths (which
// draw the sky last, under the tiles): the same frame and depth bytes, also when a tile writes a
// depth equal to the clear value, where the depth buffer cannot tell that a tile wrote.
TEST_F(RendererTest, SkyUnderTheTilesGivesTheReferenceBytes) {
    const float clear = RasterTriangle::clearDepth;
    const float tileDepths[] = {100.0f, clear};
    const SurfaceHandle handle = codedSurface();
    for (const float depth : tileDepths) {
        // Scaling x and y with the depth keeps the tile's outline on the picture the same, so both
        // depths cover the same pixels.
        const float scale = depth / 100.0f;
        std::vector<std::uint8_t> reference;
        std::vector<float> referenceDepth;
        // A count of 0 selects the reference rasterizer and has to come first, because the later
        // rounds are compared with what it stores.
        for (int threads : {0, 1, 3}) {
            frame.assign(frameStride * frameHeight, 7);
            renderer->setViewport(frameWidth, frameHeight, frame.data());
            renderer->setReferenceRaster(threads == 0);
            renderer->setThreadCount(threads == 0 ? 1 : threads);
            Tile sky, tile;
            // At depth 400 the corners project 554 columns and 415 rows from the centre, beyond
            // the 320 and 200 to the edges, so the sky fills the picture.
            flatTile(sky, 400, {{-400, -300, 400}, {400, -300, 400}, {400, 300, 400}, {-400, 300, 400}}, handle);
            flatTile(tile, depth,
                     {{-30 * scale, -20 * scale, depth}, {40 * scale, -20 * scale, depth}, {0, 40 * scale, depth}},
                     handle);
            Tile* skyList[] = {&sky};
            Tile* tileList[] = {&tile};
            renderer->drawSky(skyList);
            // Clearing between the passes drops the sky's depths. The second tile lies far behind
            // the sky's 400 and would fail the depth test against it, yet it must still cover the
            // sky.
            renderer->clearDepth();
            renderer->drawTiles(tileList);
            // The sky's fan has two triangles of its own, which must not show up in the tile
            // pass's count.
            EXPECT_EQ(renderer->getTriangleCount(), 1);
            const std::vector<float> depthNow(renderer->getDepthBuffer(),
                                              renderer->getDepthBuffer() + frameWidth * frameHeight);
            if (threads == 0) {
                reference = frame;
                referenceDepth = depthNow;
                continue;
            }
            EXPECT_EQ(frame, reference) << "tile depth " << depth << ", threads " << threads;
            EXPECT_EQ(depthNow, referenceDepth) << "tile depth " << depth << ", threads " << threads;
        }
        // The tile covers the centre in every case and the sky its surroundings.
        EXPECT_EQ(reference[199 * frameStride + 3 * 320 + 2], 200);
        EXPECT_EQ(referenceDepth[199 * frameWidth + 320], depth);
        EXPECT_NE(reference[3 * 1], 7);
    }
    renderer->setReferenceRaster(false);
}

} // namespace
} // namespace quarnel
