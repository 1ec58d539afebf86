/*
 * Tests the light map bake on small levels built in memory. The fixture provides a map, materials
 * with textures of several sizes and one baking thread; a test adds zones, tiles and lights, runs
 * calcLightMaps and looks at the levels, sample grid and light map left in each tile. Some
 * expected values are worked out by hand, others come from a plain second bake written here, and
 * bakes are compared with each other across thread counts and budgets. Thread count, budgets and
 * the progress observer are static settings of LightMapBaker, so a test that changes them must set
 * them back.
 */
#include "lighting/LightMapBaker.h"

#include "base/Clock.h"
#include "base/VirtualTimeSource.h"
#include "geometry/Matrix.h"
#include "lighting/LightMap.h"
#include "lighting/LightPoint.h"
#include "lighting/Material.h"
#include "lighting/MaterialManager.h"
#include "lighting/Texture.h"
#include "support/LogCapture.h"
#include "support/QuadTile.h"
#include "visibility/Frustum.h"
#include "world/Map.h"
#include "world/Tile.h"
#include "world/Zone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quarnel {
namespace {

constexpr int Side = LightMapBaker::GridSide;

// The first index runs along u and the second along v, and samples with neighbouring v are
// adjacent in memory: at(0, 1) is 1, at(1, 0) is Side.
int at(int a, int b) {
    return a * Side + b;
}

// Material positions of the fixture's textures.
constexpr int Texture64 = 0;    // 64 x 64
constexpr int Texture32x40 = 1; // 40 rows: 8 below the last cell
constexpr int Texture64x16 = 2; // lower than one cell
constexpr int Texture128x1 = 3; // one row
constexpr int NoTexture = 4;    // a material without textures
// Counts only the materials with a texture. SetUp builds that many from its size table, then adds
// NoTexture, so the constants above must stay in the table's order.
constexpr int TextureCount = 4;

using test::quad; // the default material, 0, is Texture64

// A floor square at height y seen from above: sample (a, b) lies at (x0 + a * side / 32, y, z0 + b * side /
// 32).
std::unique_ptr<Tile> floorTile(float x0, float z0, float side, float y, int material = Texture64) {
    auto tile = std::make_unique<Tile>();
    tile->vertexCount = 4;
    tile->vertices[0].set(x0, y, z0, 0.0f, 0.0f);
    tile->vertices[1].set(x0, y, z0 + side, 0.0f, 1.0f);
    tile->vertices[2].set(x0 + side, y, z0 + side, 1.0f, 1.0f);
    tile->vertices[3].set(x0 + side, y, z0, 1.0f, 0.0f);
    // The vertex list is closed: the slot after the last vertex repeats the first one.
    tile->vertices[4].assign(tile->vertices[0]);
    // Passing the corners in the order 0, 2, 1 makes the normal (0, -1, 0). A light above the
    // floor is then behind its plane, which is the side that gets lit.
    tile->fromPoints(tile->vertices[0], tile->vertices[2], tile->vertices[1]);
    tile->materialId = material;
    tile->resetWork();
    return tile;
}

// What the bake leaves in one tile, for comparing bakes.
struct TileResult {
    float ambientLevel;
    float directionalLevel;
    bool used;
    std::vector<std::uint8_t> grid;
    bool hasMap;
    int width;
    int height;
    std::vector<std::uint8_t> map;

    // Compares floats exactly and the vectors byte by byte, so two bakes are equal only when they
    // agree in every bit of grid and map. A NaN level would make a result unequal even to itself.
    bool operator==(const TileResult&) const = default;
};

// Every tile's light data, zone by zone in list order.
std::vector<TileResult> collectResults(const Map& map) {
    // Copies everything, because the next bake overwrites the tiles in place. Results of two bakes
    // can be compared index by index as long as zones and tiles keep their order.
    std::vector<TileResult> out;
    for (const auto& zone : map.zones) {
        for (const auto& tile : zone->tiles) {
            TileResult r{tile->ambientLevel,
                         tile->directionalLevel,
                         tile->lightGridUsed,
                         std::vector<std::uint8_t>(tile->lightGrid.begin(), tile->lightGrid.end()),
                         tile->lightMap != nullptr,
                         0,
                         0,
                         {}};
            // A tile without a light map keeps size 0 and empty bytes; hasMap tells this apart
            // from a map that is present but empty.
            if (tile->lightMap) {
                r.width = tile->lightMap->width;
                r.height = tile->lightMap->height;
                r.map = tile->lightMap->data;
            }
            out.push_back(std::move(r));
        }
    }
    return out;
}

// Owns the map and the material manager for one test and puts the static settings it touches back
// afterwards. Everything is baked on one thread unless a test asks for more.
class LightMapBakerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setSource(&clock);
        LightMapBaker::setThreadCount(1);
        // In the order of the Texture constants above, as width and height.
        const int sizes[TextureCount][2] = {{64, 64}, {32, 40}, {64, 16}, {128, 1}};
        for (const auto& size : sizes) {
            auto texture = std::make_unique<Texture>();
            texture->create(size[0], Image::Indexed8, size[1]);
            auto material = std::make_unique<Material>();
            // Taken before the texture is added, so the list size is the position that the texture
            // is about to get: material i refers to texture i.
            material->textureIndices.push_back(static_cast<int>(materials->textures.size()));
            materials->textures.push_back(std::move(texture));
            materials->materials.push_back(std::move(material));
        }
        materials->materials.push_back(std::make_unique<Material>()); // NoTexture
    }
    void TearDown() override {
        map.reset();
        materials.reset();
        // 0 hands the choice back to the environment or the default. The clock source must be
        // cleared as well, because it points to a member of this object.
        LightMapBaker::setThreadCount(0);
        Clock::setSource(nullptr);
    }

    Zone& addZone(int id, float ambient, float directional, float point) {
        auto zone = std::make_unique<Zone>();
        zone->id = id;
        zone->ambientWeight = ambient;
        zone->directionalWeight = directional;
        zone->pointWeight = point;
        map->zones.push_back(std::move(zone));
        // The zones are held by pointer, so this reference stays valid while more zones are added.
        // It ends with map->zones.clear(), which several tests call between cases.
        return *map->zones.back();
    }
    static Tile& add(Zone& zone, std::unique_ptr<Tile> tile) {
        zone.tiles.push_back(std::move(tile));
        return *zone.tiles.back();
    }
    // A light whose constant term the bake replaces; 99 marks the file's value.
    static LightPoint& light(Zone& zone, const Vec& position, bool shadows, float linear = 0.0f,
                             float quadratic = 0.0f) {
        zone.addLight(position, shadows, 99.0f, linear, quadratic);
        return *zone.lights.back();
    }

    std::vector<TileResult> results() const { return collectResults(*map); }

    VirtualTimeSource clock{1000};
    // The fixture takes ownership of both instances, and TearDown releases the map before the
    // materials.
    std::unique_ptr<MaterialManager> materials{MaterialManager::instance()};
    std::unique_ptr<Map> map{Map::instance()};
};

TEST_F(LightMapBakerTest, CapIsPointWeightTimes255Truncated) {
    struct Case {
        float weight;
        int cap;
    };
    // 0.25 * 255 = 63.75 becomes 63 and 0.1 * 255 = 25.5 becomes 25. NaN and 1e30 have no int
    // value, so converting them directly would be undefined; the cap for them is 0.
    const Case cases[] = {{0.25f, 63}, {0.5f, 127}, {1.0f, 255},
                          {0.0f, 0},   {0.1f, 25},  {std::numeric_limits<float>::quiet_NaN(), 0},
                          {1e30f, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(LightMapBaker::maxByteFor(c.weight), c.cap) << c.weight;
    }
}

TEST_F(LightMapBakerTest, SampleAtDistanceZeroGetsTheWeightCappedAndTheConstantTermIsReplaced) {
    // add at distance 0 is s * 255 + 0.5 truncated (64 for 0.25), which the cap limits.
    // One unit away the light gives 1 / (1 + 1 / s), times 255, plus 0.5, truncated.
    struct Case {
        float weight;
        int expected, oneAway;
    };
    const Case cases[] = {{0.25f, 63, 51}, {0.5f, 127, 85}, {1.0f, 255, 128}};
    for (const Case& c : cases) {
        // Drops the zone of the previous case together with its tiles and lights, so the light of
        // one case does not add to the next.
        map->zones.clear();
        Zone& zone = addZone(1, 1.0f - c.weight, 0.0f, c.weight);
        Tile& floor = add(zone, floorTile(0, 0, 32, 0));
        LightPoint& lamp = light(zone, Vec(0, 0, 0), true, 1.0f); // on the floor's plane, at sample (0, 0)
        LightMapBaker::calcLightMaps(*map);
        EXPECT_FLOAT_EQ(lamp.constantAttenuation, 1.0f / c.weight);
        EXPECT_EQ(floor.lightGrid[at(0, 0)], c.expected) << c.weight;
        EXPECT_EQ(floor.lightGrid[at(1, 0)], c.oneAway) << c.weight;
        EXPECT_EQ(floor.lightGrid[at(0, 1)], c.oneAway) << c.weight;
    }
}

TEST_F(LightMapBakerTest, TwoLightsAddUpToTheCap) {
    // Under the sample (16, 16) at distance 10: constant 1 / s plus linear x 10 gives 40 and 51.
    struct Case {
        float weight;
        float linear40, linear51;
        int expected;
    };
    // For weight 0.5 the constant term is 2, so the lights give 1 / (2 + 4.4) and 1 / (2 + 3),
    // which become 40 and 51. Their sum 91 is below the cap of 127. For weight 0.25 the constant
    // term is 4 and the other linear terms yield the same 40 and 51, but the cap cuts the sum to
    // 63.
    const Case cases[] = {{0.5f, 0.44f, 0.3f, 91}, {0.25f, 0.24f, 0.1f, 63}};
    for (const Case& c : cases) {
        map->zones.clear();
        Zone& zone = addZone(1, 1.0f - c.weight, 0.0f, c.weight);
        Tile& floor = add(zone, floorTile(0, 0, 32, 0));
        light(zone, Vec(16, 10, 16), false, c.linear40);
        LightMapBaker::calcLightMaps(*map);
        EXPECT_EQ(floor.lightGrid[at(16, 16)], 40);
        light(zone, Vec(16, 10, 16), false, c.linear51);
        // Bakes both lights from a cleared grid. If the 40 of the first bake stayed, the sum in
        // the first case would be 131 and end at the cap of 127 instead of 91.
        LightMapBaker::calcLightMaps(*map);
        EXPECT_EQ(floor.lightGrid[at(16, 16)], c.expected) << c.weight;
    }
}

TEST_F(LightMapBakerTest, SamplesSpanTheTextureAlongUThenV) {
    // A 16-unit tile showing the middle half of the texture in u and v: the grid still spans the
    // whole texture, so sample (a, b) lies at (a, 0, b) even where the tile itself does not reach.
    Zone& zone = addZone(1, 0.0f, 0.0f, 1.0f);
    auto tile = std::make_unique<Tile>();
    tile->vertexCount = 4;
    // Half the texture covers 16 units, so the whole covers 32 and u is x / 32. Sample a lies at u
    // = a / 32, which is x = a, and the same holds for v and z.
    tile->vertices[0].set(8, 0, 8, 0.25f, 0.25f);
    tile->vertices[1].set(8, 0, 24, 0.25f, 0.75f);
    tile->vertices[2].set(24, 0, 24, 0.75f, 0.75f);
    tile->vertices[3].set(24, 0, 8, 0.75f, 0.25f);
    tile->vertices[4].assign(tile->vertices[0]);
    tile->fromPoints(tile->vertices[0], tile->vertices[2], tile->vertices[1]);
    tile->resetWork();
    Tile& floor = add(zone, std::move(tile));
    light(zone, Vec(3, 0, 29), false, 0.0f, 1.0f); // outside the tile, on its plane, over sample (3, 29)
    LightMapBaker::calcLightMaps(*map);

    // With only a quadratic term the light falls off in all directions, so the brightest sample
    // shows where the grid really lies. Swapped u and v would put it at (29, 3).
    const auto brightest = std::max_element(floor.lightGrid.begin(), floor.lightGrid.end());
    EXPECT_EQ(brightest - floor.lightGrid.begin(), at(3, 29));
    EXPECT_EQ(*brightest, 255);
    EXPECT_EQ(floor.lightGrid[at(4, 29)], 128); // d = 1: 1 / (1 + 1) * 255 + 0.5
    EXPECT_EQ(floor.lightGrid[at(3, 28)], 128);
    EXPECT_EQ(floor.lightGrid[at(4, 28)], 85); // d^2 = 2: 1 / 3
}

// One light, two tiles with opposite normals. The floor's normal points down, towards the light,
// so the light is in front and the tile is skipped; the ceiling's normal points up, which leaves
// the light behind it.
TEST_F(LightMapBakerTest, LightInFrontOfATilesPlaneSkipsIt) {
    Zone& zone = addZone(1, 0.5f, 0.0f, 0.5f);
    Tile& floor = add(zone, floorTile(0, 0, 32, 0)); // seen from above
    Tile& ceiling =
        add(zone, quad(Vec(0, 40, 0), Vec(32, 40, 0), Vec(32, 40, 32), Vec(0, 40, 32), Vec(0, 1, 0)));
    light(zone, Vec(16, -5, 16), false); // below the floor, below the ceiling
    LightMapBaker::calcLightMaps(*map);

    EXPECT_FALSE(floor.lightGridUsed);
    EXPECT_EQ(floor.lightMap, nullptr);
    EXPECT_TRUE(std::all_of(floor.lightGrid.begin(), floor.lightGrid.end(), [](int s) { return s == 0; }));
    EXPECT_TRUE(ceiling.lightGridUsed);
    ASSERT_NE(ceiling.lightMap, nullptr);
    // Without a linear or quadratic term distance does not matter: 0.5 * 255 + 0.5 gives 128 at
    // every sample, and the cap cuts it to 127.
    EXPECT_TRUE(
        std::all_of(ceiling.lightGrid.begin(), ceiling.lightGrid.end(), [](int s) { return s == 127; }));
}

// A 32 x 32 floor at height 0 under a light at (16.3, 20, 16.7) with a constant intensity (every lit
// sample 63), and one more tile of the zone somewhere between them.
class ShadowTest : public LightMapBakerTest {
protected:
    // Samples lie at whole x and z, so the light is never level with one and the direction of the
    // one-unit nudge is never a tie.
    static constexpr float LightX = 16.3f, LightY = 20.0f, LightZ = 16.7f;
    static constexpr float X0 = 2.3f, X1 = 11.6f, Z0 = 5.2f, Z1 = 12.8f; // the occluder's extent

    // How the segment from the light to sample (a, b) moved one unit towards the light meets the plane
    // y = height: 1 inside the rectangle by more than 0.05, 0 outside by more than 0.05, -1 near its edge.
    static int crossesOccluder(int a, int b, float height) {
        // Repeats the nudge of the bake: each coordinate moves one unit towards the light. The
        // floor is at 0 and the light above it, so the end of the segment has y = 1.
        const float nx = a > LightX ? a - 1.0f : a + 1.0f;
        const float nz = b > LightZ ? b - 1.0f : b + 1.0f;
        // The share of the way from the light down to the nudged end. For height 10 it is (20 -
        // 10) / (20 - 1), about 0.53; for height 0.5 it is 19.5 / 19, more than 1, so the segment
        // ends before it reaches the plane.
        const double t = (LightY - height) / (LightY - 1.0); // the nudged end lies at y = 1
        if (t > 1.0) {
            return 0; // the plane lies beyond the segment's end
        }
        const double cx = LightX + (nx - LightX) * t;
        const double cz = LightZ + (nz - LightZ) * t;
        // Close to an edge, rounding in the bake's floats may decide either way, so such samples
        // are reported as -1 and the test leaves them out.
        const double margin = 0.05;
        if (cx > X0 + margin && cx < X1 - margin && cz > Z0 + margin && cz < Z1 - margin) {
            return 1;
        }
        if (cx < X0 - margin || cx > X1 + margin || cz < Z0 - margin || cz > Z1 + margin) {
            return 0;
        }
        return -1;
    }
};

// Only the first case may cast a shadow. Each of the others changes one thing: the light's flag,
// the side the occluder turns to the light, or a height so low that the nudged segment ends above
// it.
TEST_F(ShadowTest, OccluderShadowsExactlyTheSamplesWhoseRaysItCrosses) {
    struct Case {
        const char* what;
        float height;
        bool facingAway; // normal pointing down, away from the light: the light sees its behind side
        bool shadows;
        bool expectShadow;
    };
    const Case cases[] = {
        {"occluder halfway", 10.0f, true, true, true},
        {"light casting no shadows", 10.0f, true, false, false},
        {"occluder facing the light", 10.0f, false, true, false},
        {"occluder within the one-unit nudge of the floor", 0.5f, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        map->zones.clear();
        Zone& zone = addZone(1, 0.75f, 0.0f, 0.25f);
        Tile& floor = add(zone, floorTile(0, 0, 32, 0));
        Tile& occluder = add(zone, quad(Vec(X0, c.height, Z0), Vec(X0, c.height, Z1), Vec(X1, c.height, Z1),
                                        Vec(X1, c.height, Z0), Vec(0, c.facingAway ? -1.0f : 1.0f, 0)));
        light(zone, Vec(LightX, LightY, LightZ), c.shadows);
        LightMapBaker::calcLightMaps(*map);

        int shadowed = 0;
        for (int a = 0; a < Side; ++a) {
            for (int b = 0; b < Side; ++b) {
                // Where no shadow is expected, every sample counts as not crossed and must have
                // the full 63.
                const int crossing = c.expectShadow ? crossesOccluder(a, b, c.height) : 0;
                if (crossing == 1) {
                    EXPECT_EQ(floor.lightGrid[at(a, b)], 0) << a << ", " << b;
                    // Counted so that the test cannot pass with an occluder that covers hardly any
                    // sample.
                    ++shadowed;
                } else if (crossing == 0) {
                    EXPECT_EQ(floor.lightGrid[at(a, b)], 63) << a << ", " << b;
                }
            }
        }
        if (c.expectShadow) {
            EXPECT_GT(shadowed, 20);
        }
        // The occluder is lit wherever its plane does not have the light in front.
        const bool occluderLit = c.facingAway;
        // With its normal pointing up the occluder has the light in front, so it is neither lit
        // nor able to cast a shadow. The same rule decides both.
        EXPECT_EQ(occluder.lightGridUsed, occluderLit);
    }
}

// Both floors have the same corners, so only the zone can tell them apart. The dark zone has a
// light of its own, which keeps it from being passed over merely for having none.
TEST_F(LightMapBakerTest, LightsNeverReachAnotherZone) {
    Zone& lit = addZone(1, 0.5f, 0.0f, 0.5f);
    Zone& dark = addZone(2, 0.5f, 0.0f, 0.5f);
    Tile& litFloor = add(lit, floorTile(0, 0, 32, 0));
    Tile& darkFloor = add(dark, floorTile(0, 0, 32, 0)); // the very same place
    light(lit, Vec(16, 10, 16), false);
    light(dark, Vec(1000, -50, 1000), false); // dark's own light is below its floor
    LightMapBaker::calcLightMaps(*map);

    EXPECT_TRUE(litFloor.lightGridUsed);
    EXPECT_NE(litFloor.lightMap, nullptr);
    EXPECT_FALSE(darkFloor.lightGridUsed);
    EXPECT_EQ(darkFloor.lightMap, nullptr);
}

// The constant term becomes 1 / 0, which is infinity in floating point, so the light contributes 1
// / infinity = 0. The cap is 0 as well, and the tile is left with its ambient level.
TEST_F(LightMapBakerTest, ZeroPointWeightGivesNoLightMap) {
    Zone& zone = addZone(1, 1.0f, 0.0f, 0.0f);
    Tile& floor = add(zone, floorTile(0, 0, 32, 0));
    LightPoint& lamp = light(zone, Vec(16, 1, 16), true);
    LightMapBaker::calcLightMaps(*map);

    EXPECT_TRUE(std::isinf(lamp.constantAttenuation));
    EXPECT_FALSE(floor.lightGridUsed);
    EXPECT_EQ(floor.lightMap, nullptr);
    EXPECT_EQ(floor.ambientLevel, 1.0f);
}

TEST_F(LightMapBakerTest, LightMapsBeyondTheBudgetAreLeftOutAndReported) {
    Zone& zone = addZone(1, 0.5f, 0.0f, 0.5f);
    Tile& first = add(zone, floorTile(0, 0, 32, 0));   // 64 x 64 texture: 4096 bytes
    Tile& second = add(zone, floorTile(32, 0, 32, 0)); // would make 8192
    light(zone, Vec(32, 10, 16), false);
    // Room for the first map of 4096 bytes, but not for 8192. Tiles are served in list order, so
    // the second one goes without.
    LightMapBaker::setLightMapBudget(5000);
    test::LogCapture log;
    LightMapBaker::calcLightMaps(*map);
    // 0 restores the default. TearDown does not touch this setting, so leaving it in place would
    // reach into later tests.
    LightMapBaker::setLightMapBudget(0);

    ASSERT_NE(first.lightMap, nullptr);
    EXPECT_EQ(first.lightMap->data.size(), 4096u);
    EXPECT_TRUE(second.lightGridUsed); // lit, but by its levels alone
    EXPECT_EQ(second.lightMap, nullptr);
    // One message for the whole bake that carries the number of tiles, not one message per tile.
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_EQ(log.errors()[0],
              "ERROR: LightMapBaker::calcLightMaps: 1 tiles get no light map: all light maps "
              "together may take at most 5000 bytes (offset -1)");

    LightMapBaker::calcLightMaps(*map); // the default budget holds both
    EXPECT_NE(second.lightMap, nullptr);
}

TEST_F(LightMapBakerTest, TilesPastTheWorkBudgetKeepTheirLevelsInZoneOrder) {
    Zone& zone = addZone(1, 0.5f, 0.0f, 0.5f);
    for (int i = 0; i < 6; ++i) {
        add(zone, floorTile(32.0f * i, 0, 32, 0));
    }
    // A seventh tile that hangs above the floor with its normal down, so the light above sees its
    // behind side and it can cast a shadow. This makes the work include shadow tests as well as
    // samples.
    add(zone, quad(Vec(40, 10, 4), Vec(40, 10, 12), Vec(60, 10, 12), Vec(60, 10, 4), Vec(0, -1, 0)));
    light(zone, Vec(96, 20, 16), true);
    const auto litCount = [&] {
        std::size_t lit = 0;
        for (const auto& tile : zone.tiles) {
            lit += tile->lightMap != nullptr ? 1 : 0;
        }
        return lit;
    };
    // True when no lit tile follows an unlit one, which means that the tiles with a light map form
    // an unbroken start of the list.
    const auto prefixLit = [&] {
        bool gap = false;
        for (const auto& tile : zone.tiles) {
            if (tile->lightMap == nullptr) {
                gap = true;
            } else if (gap) {
                return false;
            }
        }
        return true;
    };

    {
        // Too small for even one tile, so all seven keep their levels, and the work reported must
        // still stay within the limit.
        LightMapBaker::setWorkBudget(1);
        test::LogCapture log;
        LightMapBaker::calcLightMaps(*map);
        EXPECT_EQ(litCount(), 0u);
        EXPECT_EQ(LightMapBaker::lastReport().keptLevels, 7u);
        EXPECT_LE(LightMapBaker::lastReport().work, 1u);
        EXPECT_EQ(zone.tiles[0]->ambientLevel, 0.5f); // the levels are set all the same
        ASSERT_EQ(log.errors().size(), 1u);
        EXPECT_EQ(log.errors()[0], "ERROR: LightMapBaker::calcLightMaps: 7 tiles keep their levels without "
                                   "point light: the bake may make at most 1 light samples and shadow "
                                   "tests (offset -1)");
    }
    LightMapBaker::setWorkBudget(0);
    LightMapBaker::calcLightMaps(*map);
    ASSERT_EQ(litCount(), 7u);
    const std::vector<TileResult> full = results();
    // The cost of a bake that leaves nothing out; the budgets below are fractions and multiples of
    // it.
    const std::uint64_t fullWork = LightMapBaker::lastReport().work;

    // Growing budgets bake a growing prefix of the zone's tiles, the same on any number of
    // threads, and every tile baked is baked as without a budget.
    std::size_t previous = 0;
    bool partial = false;
    // Steps of about a sixteenth, from a small fraction up to nearly twice the full work, roughly
    // 30 budgets. The added 1 keeps the step from becoming 0, and the upper end makes sure that
    // the last runs bake everything.
    for (std::uint64_t budget = fullWork / 64 + 1; budget <= 2 * fullWork; budget += fullWork / 16 + 1) {
        SCOPED_TRACE(budget);
        LightMapBaker::setWorkBudget(budget);
        LightMapBaker::calcLightMaps(*map);
        const std::size_t lit = litCount();
        EXPECT_TRUE(prefixLit());
        EXPECT_GE(lit, previous);
        EXPECT_LE(LightMapBaker::lastReport().work, budget);
        // At least one budget has to stop in the middle; if every run baked all or nothing, the
        // prefix check would prove little.
        partial = partial || (lit > 0 && lit < 7);
        const std::vector<TileResult> one = results();
        // Tiles are baked completely or not at all: those within the budget must equal the full
        // bake, light map included.
        for (std::size_t i = 0; i < lit; ++i) {
            EXPECT_EQ(one[i], full[i]) << "tile " << i;
        }
        // Which tiles fit must not depend on how the threads share the work, so the same budget is
        // baked again with four.
        LightMapBaker::setThreadCount(4);
        LightMapBaker::calcLightMaps(*map);
        EXPECT_EQ(results(), one);
        LightMapBaker::setThreadCount(1);
        previous = lit;
    }
    EXPECT_TRUE(partial);
    EXPECT_EQ(previous, 7u);
    // Static setting, not restored by TearDown.
    LightMapBaker::setWorkBudget(0);
}

// Tiles without area cannot block light, so they must be dropped before the shadow tests and must
// not use up the work budget either.
TEST_F(LightMapBakerTest, DegenerateTilesAreNeverOccluders) {
    Zone& zone = addZone(1, 0.5f, 0.0f, 0.5f);
    Tile& floor = add(zone, floorTile(0, 0, 32, 0));
    light(zone, Vec(16, 20, 16), true);
    LightMapBaker::calcLightMaps(*map);
    // A copy, since the second bake writes into the same grid.
    const std::vector<std::uint8_t> alone(floor.lightGrid.begin(), floor.lightGrid.end());

    // Between the light and the floor: points, segments, a triangle of collinear corners and a
    // quad of one corner four times, every one inside the light's cone.
    struct Case {
        const char* what;
        int vertexCount;
        Vec corners[4];
    };
    const Case cases[] = {
        {"one vertex", 1, {Vec(16, 10, 16), Vec(), Vec(), Vec()}},
        {"two vertices", 2, {Vec(12, 10, 12), Vec(20, 10, 20), Vec(), Vec()}},
        {"collinear triangle", 3, {Vec(12, 10, 12), Vec(16, 10, 16), Vec(20, 10, 20), Vec()}},
        {"one corner four times", 4, {Vec(16, 10, 16), Vec(16, 10, 16), Vec(16, 10, 16), Vec(16, 10, 16)}},
    };
    for (const Case& c : cases) {
        // Twenty copies per case, each 0.1 higher than the last, from 10 to 11.9. That puts 80
        // tiles between light and floor.
        for (int copy = 0; copy < 20; ++copy) {
            auto tile = std::make_unique<Tile>();
            tile->vertexCount = c.vertexCount;
            for (int i = 0; i < c.vertexCount; ++i) {
                tile->vertices[i].set(c.corners[i].x, c.corners[i].y + 0.1f * copy, c.corners[i].z, 0.0f,
                                      0.0f);
            }
            // With one or two vertices this closing copy fills a slot that fromPoints reads below,
            // so two of its three points coincide and the normal has no direction.
            tile->vertices[c.vertexCount].assign(tile->vertices[0]);
            tile->fromPoints(tile->vertices[0], tile->vertices[2], tile->vertices[1]);
            tile->resetWork();
            add(zone, std::move(tile));
        }
    }
    LightMapBaker::calcLightMaps(*map);
    // The light casts shadows and the floor does not shadow itself, so an occluder counted here
    // could only be one of the degenerate tiles.
    EXPECT_EQ(LightMapBaker::lastReport().occluders, 0u);
    EXPECT_EQ(LightMapBaker::lastReport().keptLevels, 0u);
    EXPECT_EQ(std::vector<std::uint8_t>(floor.lightGrid.begin(), floor.lightGrid.end()), alone);
}

TEST_F(LightMapBakerTest, TileNoLightReachesKeepsItsLevelsAndNoLightMap) {
    // Ambient 0.5, directional 0.25, point 0.25; the light sits below every tile's plane.
    Zone& zone = addZone(1, 0.5f, 0.25f, 0.25f);
    Tile& floor = add(zone, floorTile(0, 0, 32, 0)); // normal (0, -1, 0)
    Tile& ceiling =
        add(zone, quad(Vec(0, 40, 0), Vec(32, 40, 0), Vec(32, 40, 32), Vec(0, 40, 32), Vec(0, 1, 0)));
    light(zone, Vec(16, -100, 16), false, 0.0f, 0.0f);
    // The floor is not lit in this bake, so the null check below also proves that the bake removes
    // old maps instead of leaving them alone.
    floor.lightMap = std::make_unique<LightMap>(4, 4); // a stale map from before goes
    LightMapBaker::calcLightMaps(*map);

    EXPECT_EQ(floor.ambientLevel, 0.5f);
    EXPECT_EQ(floor.directionalLevel, 0.0f); // faces away from the directional light
    EXPECT_FALSE(floor.lightGridUsed);
    EXPECT_EQ(floor.lightMap, nullptr);
    EXPECT_EQ(ceiling.ambientLevel, 0.5f);
    // The normal (0, 1, 0) picks the y part of the direction, 2/3. For the floor the product is
    // -2/3, which is raised to 0.
    EXPECT_FLOAT_EQ(ceiling.directionalLevel, 0.25f * (2.0f / 3.0f)); // normal . (2/3, 2/3, 1/3)
    EXPECT_TRUE(ceiling.lightGridUsed); // the light is behind the ceiling's plane
}

TEST_F(LightMapBakerTest, DirectionalLevelIsClampedBetweenZeroAndTheWeight) {
    Zone& zone = addZone(1, 0.5f, 0.4f, 0.1f);
    struct Case {
        Vec normal;
        float expected;
    };
    // The direction (2/3, 2/3, 1/3) has length 1, so using it as the normal gives a factor of
    // about 1.
    const Vec d = zone.lightDirection;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {d, 0.4f},                                       // facing it: k about 1, at most the weight
        {Vec(-d.x, -d.y, -d.z), 0.0f},                   // facing away: k below 0 becomes 0
        {Vec(0, 0, 1), 0.4f * d.z},                      // k = 1/3
        {Vec(2.0f * d.x, 2.0f * d.y, 2.0f * d.z), 0.4f}, // k = 2 is cut to the weight
        {Vec(nan, 0, 0), 0.0f},                          // a broken tile gets no directional light
    };
    for (const Case& c : cases) {
        Tile tile;
        // Only the normal is set, because the directional level depends on nothing else in the
        // tile. Every expected value lies between 0 and 0.4, even for normals that are too long or
        // NaN.
        tile.normal = c.normal;
        EXPECT_FLOAT_EQ(LightMapBaker::computeDirectionalLevel(zone, tile), c.expected)
            << c.normal.x << " " << c.normal.y << " " << c.normal.z;
    }
}

// The 64 x 64 texture has two texels per sample step, so a cell is 2 x 2. Its first texel is the
// sample itself, and the others are averages with the next samples along u, v and both.
TEST_F(LightMapBakerTest, StretchInterpolatesWithinTwoByTwoCells) {
    Tile tile;
    tile.materialId = Texture64;
    for (int i = 0; i < Side * Side; ++i) {
        // At most 6 * 30 = 180, which fits a byte. The pattern only gives the rest of the grid
        // varied content; the four samples around the first cell are set by hand below.
        tile.lightGrid[i] = static_cast<std::uint8_t>(i % 7 * 30);
    }
    tile.lightGrid[at(0, 0)] = 10;
    tile.lightGrid[at(1, 0)] = 21;
    tile.lightGrid[at(0, 1)] = 40;
    tile.lightGrid[at(1, 1)] = 3;
    // Called directly, without a bake, so the result depends on the grid and the material's
    // texture size alone.
    LightMapBaker::buildLightMap(tile);
    ASSERT_NE(tile.lightMap, nullptr);
    const LightMap& lm = *tile.lightMap;
    ASSERT_EQ(lm.width, 64);
    ASSERT_EQ(lm.height, 64);
    // The map is stored row by row: x follows u and y follows v, while the grid is stored the
    // other way round.
    auto byte = [&](int x, int y) { return lm.data[static_cast<std::size_t>(y * 64 + x)]; };
    EXPECT_EQ(byte(0, 0), 10); // sample (0, 0)
    EXPECT_EQ(byte(1, 0), 15); // (10 + 21) / 2, truncated
    EXPECT_EQ(byte(0, 1), 25); // (10 + 40) / 2: rows run along v
    EXPECT_EQ(byte(1, 1), 18); // (10 + 21 + 40 + 3) / 4 = 18.5
    EXPECT_EQ(byte(2, 0), 21); // the next cell starts at sample (1, 0)
    EXPECT_EQ(byte(2, 2), tile.lightGrid[at(1, 1)]);
    EXPECT_EQ(byte(62, 62), tile.lightGrid[at(31, 31)]);
}

TEST_F(LightMapBakerTest, BytesBeyondTheCellsRepeatTheEdgeSoNoTexelIsLeftUnlit) {
    struct Case {
        int material, width, height;
    };
    const Case cases[] = {
        {Texture64, 64, 64}, {Texture32x40, 32, 40}, {Texture64x16, 64, 16}, {Texture128x1, 128, 1}};
    for (const Case& c : cases) {
        Tile tile;
        tile.materialId = c.material;
        // With all samples equal every blend is 77 as well, so any other value marks a byte that
        // no cell and no edge copy has written.
        tile.lightGrid.fill(77);
        LightMapBaker::buildLightMap(tile);
        ASSERT_NE(tile.lightMap, nullptr);
        EXPECT_EQ(tile.lightMap->width, c.width);
        EXPECT_EQ(tile.lightMap->height, c.height);
        EXPECT_TRUE(std::all_of(tile.lightMap->data.begin(), tile.lightMap->data.end(),
                                [](int v) { return v == 77; }))
            << c.width << " x " << c.height;
    }

    // 40 rows: rows 32 to 39 repeat row 31, the last one a cell wrote.
    Tile tile;
    tile.materialId = Texture32x40;
    for (int i = 0; i < Side * Side; ++i) {
        // Samples with neighbouring v differ, so neighbouring rows of the map differ too and a
        // copy of the wrong row is noticed.
        tile.lightGrid[i] = static_cast<std::uint8_t>(i % 251);
    }
    LightMapBaker::buildLightMap(tile);
    ASSERT_NE(tile.lightMap, nullptr);
    const std::vector<std::uint8_t>& data = tile.lightMap->data;
    for (int y = 32; y < 40; ++y) {
        // At 32 texels per row, row 31 occupies bytes 992 to 1023 and row y starts at y * 32.
        EXPECT_TRUE(std::equal(data.begin() + 31 * 32, data.begin() + 32 * 32, data.begin() + y * 32)) << y;
    }
    // 16 rows (no whole cell): each byte is the sample nearest to it.
    tile.materialId = Texture64x16;
    // Builds again from the same grid; the map of the other size is replaced.
    LightMapBaker::buildLightMap(tile);
    ASSERT_NE(tile.lightMap, nullptr);
    EXPECT_EQ(tile.lightMap->data[0], tile.lightGrid[at(0, 0)]);
    // Column 63 of 64 lies at 63 / 64 * 32 = 31.5, which goes up to sample 32, and row 15 of 16
    // lies at 15 / 16 * 32 = 30.
    EXPECT_EQ(tile.lightMap->data[15 * 64 + 63], tile.lightGrid[at(32, 30)]); // row 15 of 16 at v = 0.94
}

// The samples depend on the tile's geometry, but the map takes its size from the texture. Neither
// a material without textures nor a position beyond the material list, here 99, provides one.
TEST_F(LightMapBakerTest, TileWithoutADrawableTextureGetsSamplesButNoLightMap) {
    Zone& zone = addZone(1, 0.5f, 0.0f, 0.5f);
    Tile& textureless = add(zone, floorTile(0, 0, 32, 0, NoTexture));
    Tile& unknown = add(zone, floorTile(0, 0, 32, 0, 99));
    light(zone, Vec(16, 10, 16), false);
    LightMapBaker::calcLightMaps(*map);
    EXPECT_TRUE(textureless.lightGridUsed);
    EXPECT_EQ(textureless.lightMap, nullptr);
    EXPECT_TRUE(unknown.lightGridUsed);
    EXPECT_EQ(unknown.lightMap, nullptr);
}

TEST_F(LightMapBakerTest, LogsStartAndEnd) {
    test::LogCapture log;
    Zone& zone = addZone(1, 0.5f, 0.0f, 0.5f);
    add(zone, floorTile(0, 0, 32, 0));
    light(zone, Vec(16, 10, 16), true);
    LightMapBaker::calcLightMaps(*map);
    // Compares the complete list of lines, so an extra message during an ordinary bake fails the
    // test as well.
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"INFO: Start calcLightMaps", "INFO: End calcLightMaps"}));
}

// Adds tiles and lights with NaN and infinite coordinates to a level already baked. They must not
// shadow the sound tiles, add light to them or stop the bake.
TEST_F(LightMapBakerTest, BrokenCoordinatesLeaveTheSoundTilesAsTheyWere) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Zone& zone = addZone(1, 0.5f, 0.0f, 0.5f);
    add(zone, floorTile(0, 0, 32, 0));
    add(zone, quad(Vec(4, 10, 4), Vec(4, 10, 12), Vec(12, 10, 12), Vec(12, 10, 4), Vec(0, -1, 0)));
    // The linear term keeps the samples below the cap: straight below the light it is 1 / (2 +
    // 0.2), which gives 116 of 127. Light that came in from a broken source would therefore show
    // and not vanish in the cap.
    light(zone, Vec(16.5f, 20, 16.5f), true, 0.01f);
    LightMapBaker::calcLightMaps(*map);
    const std::vector<TileResult> sound = results();

    add(zone, floorTile(nan, 0, 32, 0));
    add(zone, floorTile(0, inf, 32, -inf));
    light(zone, Vec(nan, 5, 5), true);
    light(zone, Vec(inf, -inf, 5), true, -1.0f); // a negative term, too
    LightMapBaker::calcLightMaps(*map);
    const std::vector<TileResult> after = results();
    ASSERT_EQ(after.size(), 4u);
    // The broken tiles were added at the end, so indices 0 and 1 are still the sound ones.
    EXPECT_EQ(after[0], sound[0]);
    EXPECT_EQ(after[1], sound[1]);
}

// A generated level: two rooms of floor and ceiling tiles, four walls and two pillars each, lit by
// lights that mostly cast shadows, on textures of three sizes.
void buildRooms(Map& map) {
    // Half the tiles use the 64 x 64 texture. The counter goes on across both rooms; a room has 32
    // floor and ceiling tiles, 4 walls and 8 pillar faces, 44 in all, so each room starts the
    // cycle at its beginning.
    const int materialsCycle[] = {Texture64, Texture32x40, Texture64, Texture64x16};
    int next = 0;
    for (int room = 0; room < 2; ++room) {
        auto zone = std::make_unique<Zone>();
        zone->id = room + 1;
        zone->setLightWeights(2.0f, 1.0f, 1.0f + static_cast<float>(room));
        // The rooms are 256 wide and 300 apart, so they do not overlap.
        const float ox = 300.0f * static_cast<float>(room);
        auto add = [&](std::unique_ptr<Tile> tile) {
            tile->materialId = materialsCycle[next++ % 4];
            zone->tiles.push_back(std::move(tile));
        };
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                const float x = ox + 64.0f * static_cast<float>(i);
                const float z = 64.0f * static_cast<float>(j);
                add(floorTile(x, z, 64, 0));
                add(quad(Vec(x, 96, z), Vec(x + 64, 96, z), Vec(x + 64, 96, z + 64), Vec(x, 96, z + 64),
                         Vec(0, 1, 0)));
            }
        }
        const float e = ox + 256.0f;
        // Wall normals point out of the room, which puts the lights inside the room behind all
        // four walls, as it does for floor and ceiling.
        add(quad(Vec(ox, 0, 0), Vec(ox, 96, 0), Vec(ox, 96, 256), Vec(ox, 0, 256), Vec(-1, 0, 0)));
        add(quad(Vec(e, 0, 0), Vec(e, 96, 0), Vec(e, 96, 256), Vec(e, 0, 256), Vec(1, 0, 0)));
        add(quad(Vec(ox, 0, 0), Vec(ox, 96, 0), Vec(e, 96, 0), Vec(e, 0, 0), Vec(0, 0, -1)));
        add(quad(Vec(ox, 0, 256), Vec(ox, 96, 256), Vec(e, 96, 256), Vec(e, 0, 256), Vec(0, 0, 1)));
        for (const float px : {ox + 80.0f, ox + 170.0f}) {
            // The same offset in z as in x, so the two pillars stand on the room's diagonal.
            const float pz = px - ox;
            const float s = 20.0f;
            // Pillar faces are seen from outside, so their normals point into the pillar.
            add(quad(Vec(px, 0, pz), Vec(px, 96, pz), Vec(px, 96, pz + s), Vec(px, 0, pz + s), Vec(1, 0, 0)));
            add(quad(Vec(px + s, 0, pz), Vec(px + s, 96, pz), Vec(px + s, 96, pz + s), Vec(px + s, 0, pz + s),
                     Vec(-1, 0, 0)));
            add(quad(Vec(px, 0, pz), Vec(px, 96, pz), Vec(px + s, 96, pz), Vec(px + s, 0, pz), Vec(0, 0, 1)));
            add(quad(Vec(px, 0, pz + s), Vec(px, 96, pz + s), Vec(px + s, 96, pz + s), Vec(px + s, 0, pz + s),
                     Vec(0, 0, -1)));
        }
        zone->addLight(Vec(ox + 40, 60, 40), true, 1.0f, 0.01f, 0.0001f);
        zone->addLight(Vec(ox + 200, 80, 130), true, 1.0f, 0.0f, 0.0002f);
        // The one light without shadows, so that both ways through the bake occur in each room.
        zone->addLight(Vec(ox + 128, 20, 230), false, 1.0f, 0.02f, 0.0f);
        zone->addLight(Vec(ox + 150, 50, 60), true, 1.0f, 0.005f, 0.00005f);
        map.zones.push_back(std::move(zone));
    }
}

// The bake written straight from its definition, without early outs or prepared occluders: the
// oracle for the optimised bake. Fills levels and grids only.
void referenceBake(Map& map) {
    // For each light and tile it collects the occluders, derives the mapping from texture to world
    // coordinates and adds the light's share to each sample. Light maps are not built. The order
    // of the float operations matters, because the test compares the grids byte for byte.
    Frustum frustum;
    for (const auto& zone : map.zones) {
        const float s = zone->pointWeight;
        const int maxByte = static_cast<int>(static_cast<double>(s) * 255.0) & 0xFF;
        for (const auto& t : zone->tiles) {
            t->ambientLevel = zone->ambientWeight;
            t->directionalLevel = LightMapBaker::computeDirectionalLevel(*zone, *t);
            t->lightGridUsed = false;
            t->lightGrid.fill(0);
        }
        for (const auto& p : zone->lights) {
            p->constantAttenuation = 1.0f / s;
            for (const auto& t : zone->tiles) {
                if (t->classify(p->position) == PlaneSide::Front) {
                    continue;
                }
                std::vector<const Tile*> occluders;
                // Only the value 1 casts shadows here; any other value counts as no shadow.
                if (p->castsShadows == 1) {
                    // The frustum runs from the light through the tile's outline. A tile blocks
                    // light only if it is another tile, does not have the light in front of its
                    // plane and reaches into that frustum.
                    frustum.fromPointAndPolygon(p->position, *t);
                    for (const auto& b : zone->tiles) {
                        if (b != t && b->classify(p->position) != PlaneSide::Front &&
                            frustum.intersectsTile(*b)) {
                            occluders.push_back(b.get());
                        }
                    }
                }
                const Vertex* w = t->vertices.data();
                const float pos[3][3] = {
                    {w[0].x, w[0].y, w[0].z}, {w[1].x, w[1].y, w[1].z}, {w[2].x, w[2].y, w[2].z}};
                float du[3] = {0, 0, 0};
                float dv[3] = {0, 0, 0};
                for (int c = 0; c < 3; ++c) {
                    // Each world coordinate is treated as a plane over u and v through the first
                    // three vertices, and the slopes follow from that plane's normal n. For the x
                    // of a 32-unit floor, f = (0, 0, 1) and g = (32, 1, 1) give n = (-1, 32, 0),
                    // so x grows by 32 per unit of u and by 0 per unit of v.
                    Vec f(pos[1][c] - pos[0][c], w[1].u - w[0].u, w[1].v - w[0].v);
                    Vec g(pos[2][c] - pos[0][c], w[2].u - w[0].u, w[2].v - w[0].v);
                    Vec n;
                    Vec::cross(f, g, n);
                    // 0 means that the three texture positions span no area, so no slope exists;
                    // both stay 0 and the division is avoided.
                    if (n.x != 0.0f) {
                        du[c] = -n.y / n.x;
                        dv[c] = -n.z / n.x;
                    }
                }
                Vec duv(du[0], du[1], du[2]);
                Vec dvv(dv[0], dv[1], dv[2]);
                Vec nn;
                Vec::cross(duv, dvv, nn);
                Matrix m;
                m.fromColumns(duv, dvv, nn);
                // Puts the first vertex at the origin of the mapping. The offsets below are
                // measured from its u and v, so its own texture position lands exactly on it.
                m.setTranslation(w[0]);
                float v = 0.0f;
                for (int b = 0; b < Side; ++b) {
                    float u = 0.0f;
                    for (int a = 0; a < Side; ++a) {
                        Vec x(u - w[0].u, v - w[0].v, 0.0f);
                        m.transform(x);
                        Vec x2(x);
                        // The shadow test ends one unit closer to the light on each axis, so the
                        // tile's own surroundings do not shadow the sample. A coordinate equal to
                        // the light's moves up by one.
                        x2.x = x2.x > p->position.x ? x2.x - 1.0f : x2.x + 1.0f;
                        x2.y = x2.y > p->position.y ? x2.y - 1.0f : x2.y + 1.0f;
                        x2.z = x2.z > p->position.z ? x2.z - 1.0f : x2.z + 1.0f;
                        bool visible = true;
                        for (const Tile* o : occluders) {
                            if (o->intersectsSegmentStored(p->position, x2)) {
                                visible = false;
                                break;
                            }
                        }
                        float intensity = 0.0f;
                        if (visible) {
                            Vec diff;
                            // Measured from the sample itself, not from the nudged point, which
                            // serves the shadow test only.
                            Vec::difference(x, p->position, diff);
                            intensity = p->attenuation(diff.length());
                        }
                        // Adding 0.5 before the cast rounds to the nearest byte value. A blocked
                        // sample has intensity 0 and adds nothing.
                        const int add = static_cast<int>(static_cast<double>(intensity) * 255.0 + 0.5) & 0xFF;
                        std::uint8_t& sample = t->lightGrid[at(a, b)];
                        // Light adds up over the zone's lights and is cut after each one, so the
                        // sum stays a byte and never exceeds the zone's cap.
                        sample = static_cast<std::uint8_t>(std::min(sample + add, maxByte));
                        if (sample != 0) {
                            t->lightGridUsed = true;
                        }
                        // 0.03125 is 1 / 32, which a float holds exactly, so repeated adding
                        // collects no rounding error.
                        u += 0.03125f;
                    }
                    v += 0.03125f;
                }
            }
        }
    }
}

// How many samples of the level change when its lights cast no shadows.
int samplesInShadow(Map& map, const std::vector<TileResult>& withShadows) {
    // Bakes the same map a second time and leaves that shadowless bake in its tiles, so callers
    // need a copy of the earlier results and have to bake again before they read the map. The
    // lights get their flags back.
    std::vector<std::uint8_t> flags;
    for (const auto& zone : map.zones) {
        for (const auto& light : zone->lights) {
            flags.push_back(light->castsShadows);
            light->castsShadows = 0;
        }
    }
    LightMapBaker::calcLightMaps(map);
    const std::vector<TileResult> without = collectResults(map);
    std::size_t next = 0;
    for (const auto& zone : map.zones) {
        for (const auto& light : zone->lights) {
            // Relies on visiting the lights in the same order as the loop that saved the flags.
            light->castsShadows = flags[next++];
        }
    }
    int changed = 0;
    for (std::size_t i = 0; i < without.size(); ++i) {
        for (std::size_t j = 0; j < without[i].grid.size(); ++j) {
            // Both results come from the same map, so equal indices mean the same tile and sample.
            changed += without[i].grid[j] != withShadows[i].grid[j] ? 1 : 0;
        }
    }
    return changed;
}

TEST_F(LightMapBakerTest, BakeMatchesItsDefinitionOnALevelWithShadows) {
    buildRooms(*map);
    referenceBake(*map);
    // Copied before the real bake, which starts over in the same tiles. Nothing of the reference
    // may survive there, or the comparison would be pointless.
    const std::vector<TileResult> expected = results();
    LightMapBaker::calcLightMaps(*map);
    const std::vector<TileResult> actual = results();
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].ambientLevel, expected[i].ambientLevel) << i;
        EXPECT_EQ(actual[i].directionalLevel, expected[i].directionalLevel) << i;
        EXPECT_EQ(actual[i].used, expected[i].used) << i;
        EXPECT_EQ(actual[i].grid, expected[i].grid) << i;
        // The reference makes no light maps, so this is checked within the bake itself: every tile
        // of this level has a drawable texture, hence lit and having a map must coincide.
        EXPECT_EQ(actual[i].hasMap, actual[i].used) << i;
    }
    EXPECT_GT(samplesInShadow(*map, actual), 1000); // the level really has shadows
}

TEST_F(LightMapBakerTest, ParallelBakeIsByteIdenticalToOneThread) {
    buildRooms(*map);
    LightMapBaker::setThreadCount(1);
    LightMapBaker::calcLightMaps(*map);
    const std::vector<TileResult> single = results();
    // Makes sure that the level exercises the shadow tests. The call leaves a shadowless bake
    // behind, which the bakes in the loop replace.
    ASSERT_GT(samplesInShadow(*map, single), 1000);
    for (const int threads : {2, 3, 7, 16}) {
        LightMapBaker::setThreadCount(threads);
        EXPECT_EQ(LightMapBaker::threadCount(), threads);
        LightMapBaker::calcLightMaps(*map);
        // A plain comparison instead of EXPECT_EQ, which would print both results with all their
        // bytes on a failure.
        EXPECT_TRUE(results() == single) << threads << " threads";
    }
}

TEST_F(LightMapBakerTest, ProgressCountsTheLitTilesOnTheBakingThread) {
    buildRooms(*map);
    std::size_t lit = 0;
    for (const std::unique_ptr<Zone>& zone : map->zones) {
        // Tiles of a zone without lights need no sampling and are not part of the announced total.
        lit += zone->lights.empty() ? 0 : zone->tiles.size();
    }
    ASSERT_GT(lit, 1u);
    struct Heard {
        std::vector<std::size_t> begins, updates;
        int finishes = 0;
        bool elsewhere = false; // a call came from a thread other than the baking one
    } heard;
    const std::thread::id baking = std::this_thread::get_id();
    // Keeps its value once set, so a single call from another thread is remembered until the end
    // of the run.
    auto here = [&] { heard.elsewhere = heard.elsewhere || std::this_thread::get_id() != baking; };
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        heard = Heard{};
        LightMapBaker::setThreadCount(threads);
        // The callbacks refer to locals of this test, so they must be taken out again before it
        // returns; the empty observer set further down does that.
        LightMapBaker::setProgress({[&](std::size_t total) {
                                        here();
                                        heard.begins.push_back(total);
                                    },
                                    [&](std::size_t done) {
                                        here();
                                        heard.updates.push_back(done);
                                    },
                                    [&] {
                                        here();
                                        ++heard.finishes;
                                    }});
        LightMapBaker::calcLightMaps(*map);
        EXPECT_EQ(heard.begins, std::vector<std::size_t>{lit});
        EXPECT_EQ(heard.finishes, 1);
        EXPECT_FALSE(heard.elsewhere);
        ASSERT_FALSE(heard.updates.empty());
        EXPECT_TRUE(std::is_sorted(heard.updates.begin(), heard.updates.end()));
        // Sorted and without equal neighbours means strictly rising: no count of finished tiles is
        // reported twice.
        EXPECT_EQ(std::adjacent_find(heard.updates.begin(), heard.updates.end()), heard.updates.end());
        EXPECT_GE(heard.updates.front(), 1u);
        EXPECT_LE(heard.updates.back(), lit);
        // One thread reports after each tile, so there are as many updates as lit tiles. With
        // four, several tiles may finish between two reports, so only range and order are checked.
        if (threads == 1) {
            EXPECT_EQ(heard.updates.size(), lit);
            EXPECT_EQ(heard.updates.back(), lit);
        }
    }
    // Without an observer the bake tells nobody.
    heard = Heard{};
    LightMapBaker::setProgress({});
    LightMapBaker::calcLightMaps(*map);
    EXPECT_TRUE(heard.begins.empty() && heard.updates.empty() && heard.finishes == 0);
    LightMapBaker::setThreadCount(0);
}

TEST_F(LightMapBakerTest, ThreadCountComesFromTheSettingThenTheEnvironment) {
    LightMapBaker::setThreadCount(5);
    EXPECT_EQ(LightMapBaker::threadCount(), 5);
    // Far above the limit, so the setting is cut to MaxThreads and not refused.
    LightMapBaker::setThreadCount(100000);
    EXPECT_EQ(LightMapBaker::threadCount(), LightMapBaker::MaxThreads);
    // 0 means no setting, and only then is the environment variable consulted.
    LightMapBaker::setThreadCount(0);
    ::setenv("QUARNEL_BAKE_THREADS", "3", 1);
    EXPECT_EQ(LightMapBaker::threadCount(), 3);
    ::setenv("QUARNEL_BAKE_THREADS", "three", 1);
    // Text that is no number must not lead to 0 threads. How many there are depends on the
    // machine, so only the lower bound is checked, here and with the variable removed.
    EXPECT_GE(LightMapBaker::threadCount(), 1);
    ::unsetenv("QUARNEL_BAKE_THREADS");
    EXPECT_GE(LightMapBaker::threadCount(), 1);
}

} // namespace
} // namespace quarnel
