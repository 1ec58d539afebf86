// The tile hand-off: the texel coordinates of a clipped tile's vertices and its fan of triangles.
#include "engine/TileHandOff.h"

#include "base/Clock.h"
#include "base/VirtualTimeSource.h"
#include "geometry/Triangle.h"
#include "lighting/Material.h"
#include "lighting/MaterialManager.h"
#include "lighting/Texture.h"
#include "support/TestMaterials.h"
#include "world/Tile.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <memory>

namespace quarnel {
namespace {

// Runs the two steps of TileHandOff on tiles built by hand, without a level or an engine.
// computeTexelCoordinates turns the clipped vertices into texels of the material's texture, and
// buildTriangles joins vertices, texels, surface handle and colour key into a fan of triangles.
// Both are given only the tile, so texture sizes and colour keys have to come from the
// MaterialManager the fixture creates beforehand. Fields are filled with marker values first, to
// show what a step writes and what it leaves alone.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

class TileHandOffTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setSource(&clock);
        materials.reset(MaterialManager::instance());
        // The order of the calls gives the material ids, and the sizes set the last texel: 63 and
        // 31 here, 255 and 31 for the next.
        test::addMaterial(*materials, 64, 32);  // material 0
        test::addMaterial(*materials, 256, 32); // material 1
    }
    void TearDown() override {
        materials.reset();
        // The clock is a member of the fixture, so the global source must let go of it before the
        // fixture is destroyed. The materials go first, while the source is still set.
        Clock::setSource(nullptr);
    }


    VirtualTimeSource clock{1000};
    std::unique_ptr<MaterialManager> materials;
};

TEST_F(TileHandOffTest, TexelCoordinatesFollowTheTileAtOneTexelPerUnit) {
    struct Case {
        int material;
        // The unclipped tile's corners as x, y, z, u, v; clip is a point on or near the tile, and
        // s and t are the texels expected for it.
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
    const std::array<Vertex, 3> noAxes{
        {{0, 0, 10, 0.5f, 0.5f}, {64, 0, 10, 0.5f, 0.5f}, {64, 32, 10, 0.5f, 0.5f}}};
    // A texel is vertex 0's u, v times the texture size, plus the distance from vertex 0 along
    // each texture axis, rounded and held inside the texture. For offset that is 0.25 * 64 + 10 =
    // 26 and 0.5 * 32 + 5 = 21.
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
        tile.clipVertices[0].assign(k.work[0]);
        tile.clipVertices[1].assign(k.clip);
        // No valid texel is negative, so -9 marks an entry that was not written. Even the unknown
        // material must therefore write its zeros.
        tile.texelU.fill(-9);
        tile.texelV.fill(-9);
        TileHandOff::computeTexelCoordinates(tile);
        EXPECT_EQ(tile.texelU[1], k.s) << "clip (" << k.clip.x << ", " << k.clip.y << ", " << k.clip.z << ")";
        EXPECT_EQ(tile.texelV[1], k.t) << "clip (" << k.clip.x << ", " << k.clip.y << ", " << k.clip.z << ")";
        EXPECT_EQ(tile.texelU[2], -9); // only clipCount entries are written
    }
}

TEST_F(TileHandOffTest, FanTriangulationGivesClipCountMinusTwoTriangles) {
    struct Case {
        int clipCount, triangles;
    };
    // Fewer than three vertices, or a negative count, give no triangle. The count is capped at 7,
    // so 40 vertices give no more than 9 do.
    const Case cases[] = {{-4, 0}, {0, 0}, {2, 0}, {3, 1}, {4, 2}, {5, 3}, {8, 6}, {9, 7}, {40, 7}};
    for (const Case& k : cases) {
        Tile tile;
        tile.clipCount = k.clipCount;
        TileHandOff::buildTriangles(tile);
        EXPECT_EQ(tile.triangleCount, k.triangles) << k.clipCount;
    }

    materials->textures[1]->colorKey = 9;
    Tile tile;
    tile.materialId = 1;
    tile.surfaceId = 42;
    tile.surfaceSlot = 17;
    tile.clipCount = 5;
    for (int i = 0; i < 5; ++i) {
        // Every vertex gets its own numbers, so a corner tells which vertex it came from: corner 2
        // of triangle 1 is vertex 3, with x 3, z 103 and texel (4, 23). The u, v of 0.5 must not
        // turn up in the triangles.
        tile.clipVertices[i].set(static_cast<float>(i), 10.0f * i, 100.0f + i, 0.5f, 0.5f);
        tile.texelU[i] = 1.0f + i;
        tile.texelV[i] = 20.0f + i;
    }
    TileHandOff::buildTriangles(tile);
    ASSERT_EQ(tile.triangleCount, 3);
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

TEST_F(TileHandOffTest, FanTakesTheColourKeyOfTheTextureTheMaterialShowsNow) {
    materials->textures[0]->colorKey = 3;
    materials->textures[1]->colorKey = 7;
    materials->materials.push_back(std::make_unique<Material>()); // material 2 shows no texture
    // Material 0 must now give key 7, not the 3 of the texture it was made with, so the key has to
    // be looked up through the material when the fan is built.
    materials->materials[0]->textureIndices = {1};                // material 0 now shows texture 1
    struct Case {
        int material, colorKey;
    };
    // Material 2 exists but shows no texture, while 3 and -1 name no material; all three give -1.
    const Case cases[] = {{0, 7}, {1, 7}, {2, -1}, {3, -1}, {-1, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.material);
        Tile tile;
        tile.materialId = k.material;
        tile.clipCount = 4;
        // The -1 has to be written into every triangle of the fan, or this old key would remain in
        // the second one.
        tile.triangles[1].colorKey = 100; // a key left from an earlier frame
        TileHandOff::buildTriangles(tile);
        ASSERT_EQ(tile.triangleCount, 2);
        EXPECT_EQ(tile.triangles[0].colorKey, k.colorKey);
        EXPECT_EQ(tile.triangles[1].colorKey, k.colorKey);
    }
}

} // namespace
} // namespace quarnel
