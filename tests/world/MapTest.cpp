/*
 * Checks the single Map: zone lookup, the light switches, the brightness tables, and how
 * loadLights turns a big-endian lights section into zone weights and point lights. The fixture
 * makes the map before a test and destroys it afterwards, since later tests need to start without
 * one. Loading tests add zones first, build the section with LevelBytes, run loadLights under a
 * LogCapture, then compare the exact log lines, the stream position and the zones. Broken input is
 * expected to be logged, not thrown to the caller, and what was read before the break stays in the
 * zones.
 */
#include "world/Map.h"

#include "support/LevelBytes.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quarnel {
namespace {

using test::LevelBytes;
using Lines = std::vector<std::string>;

// Logged last when the section ends in the middle of a read: loadLights catches the stream's
// exception, so the tests look for this line instead of a throw.
const std::string LightsFailure = "ERROR: Map::loadLights - std::ios_base::failure Exception";

// Owns the single map for one test and gives it zones with the given ids.
class MapTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Map::exists());
        // Map::instance() hands out a raw pointer. The fixture takes ownership of it, so resetting
        // the pointer in TearDown is what ends the map.
        map.reset(Map::instance());
        ASSERT_NE(map, nullptr);
    }
    void TearDown() override {
        map.reset();
        EXPECT_FALSE(Map::exists());
    }
    // Appends without checking for duplicate ids. The map owns the zone; the returned pointer only
    // observes it and dangles once zones.clear() destroys the zone.
    Zone* addZone(std::int32_t id) {
        auto zone = std::make_unique<Zone>();
        zone->id = id;
        map->zones.push_back(std::move(zone));
        return map->zones.back().get();
    }

    std::unique_ptr<Map> map;
};

// One light record: position, shadow flag, the two unused reals, constant, linear, quadratic.
void lightRecord(LevelBytes& level, double x, double y, double z, std::int32_t shadow, double c, double l,
                 double q) {
    // A record takes 24 + 4 + 16 + 24 = 68 bytes, the size behind the offsets and cuts used below.
    // The unused reals get odd values so that mixing them up with a neighbouring field would show.
    level.f64s({x, y, z}).i32(shadow).f64s({-777.0, 1e300}).f64s({c, l, q});
}

TEST_F(MapTest, InstanceIsSingleAndStartsWithAllLightOn) {
    EXPECT_EQ(Map::instance(), map.get());
    EXPECT_TRUE(map->zones.empty());
    EXPECT_TRUE(map->ambientOn);
    EXPECT_TRUE(map->directionalOn);
    EXPECT_TRUE(map->lightMapsOn);
}

// Ids are not unique in the list: with 5, 2, 5 a lookup of 5 must give the zone added first.
// Unknown and negative ids give null.
TEST_F(MapTest, FindZoneReturnsTheFirstZoneWithTheId) {
    EXPECT_EQ(map->findZone(5), nullptr);
    Zone* first = addZone(5);
    Zone* other = addZone(2);
    addZone(5);
    EXPECT_EQ(map->findZone(5), first);
    EXPECT_EQ(map->findZone(2), other);
    EXPECT_EQ(map->findZone(-1), nullptr);
    EXPECT_EQ(map->findZone(7), nullptr);
}

TEST_F(MapTest, TogglesFlipOnlyTheirOwnSwitch) {
    // An odd number of flips ends switched off, an even number, as for the light maps below, ends
    // where it began.
    for (int i = 0; i < 3; ++i) {
        map->toggleAmbient();
    }
    EXPECT_FALSE(map->ambientOn);
    EXPECT_TRUE(map->directionalOn);
    EXPECT_TRUE(map->lightMapsOn);
    map->toggleDirectional();
    map->toggleLightMaps();
    map->toggleLightMaps();
    EXPECT_FALSE(map->ambientOn);
    EXPECT_FALSE(map->directionalOn);
    EXPECT_TRUE(map->lightMapsOn);
}

// The expected entries fit 255 * (i / 255) ^ brightness, rounded: brightness 1 maps each i to
// itself, and brightness 0 gives 255 throughout, even at i = 0.
TEST_F(MapTest, BrightnessStepsWrapAndRebuildTheTables) {
    EXPECT_EQ(map->brightness, 1.0f);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(map->brightnessRed[i], i) << i;
    }
    EXPECT_EQ(map->brightnessGreen, map->brightnessRed);
    EXPECT_EQ(map->brightnessBlue, map->brightnessRed);

    map->brightnessUp(); // 1.1 is above 1: wraps to 0
    EXPECT_EQ(map->brightness, 0.0f);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(map->brightnessBlue[i], 255) << i;
    }

    for (int step = 1; step <= 5; ++step) {
        map->brightnessUp();
    }
    // Five added steps of 0.1 carry rounding error, hence the tolerant comparison. At 0.5 entry 1
    // is 255 * sqrt(1 / 255) = 15.97, so 16, and entry 128 is 180.66, so 181.
    EXPECT_FLOAT_EQ(map->brightness, 0.5f);
    EXPECT_EQ(map->brightnessRed[0], 0);
    EXPECT_EQ(map->brightnessRed[1], 16);
    EXPECT_EQ(map->brightnessRed[128], 181);
    EXPECT_EQ(map->brightnessGreen[128], 181);

    for (int step = 6; step <= 9; ++step) {
        map->brightnessUp();
    }
    EXPECT_EQ(map->brightness, 0.90000010f); // float steps from 0 land just above 0.9
    // 0.9000001 + 0.1 comes out just above 1, so this step wraps to 0; counting up from 0 never
    // stops at exactly 1.
    map->brightnessUp();
    EXPECT_EQ(map->brightness, 0.0f);

    map->brightnessDown(); // -0.1 is below 0: wraps to 1
    EXPECT_EQ(map->brightness, 1.0f);
    EXPECT_EQ(map->brightnessRed[200], 200);
    // One step down from exactly 1 rounds to 0.9f itself, unlike the nine steps up from 0, so
    // exact equality holds here.
    map->brightnessDown();
    EXPECT_EQ(map->brightness, 0.9f);
}

TEST_F(MapTest, ClearZonesEmptiesTheListsAndKeepsTheObjects) {
    Zone* zone = addZone(3);
    zone->tiles.push_back(std::make_unique<Tile>());
    // Raw pointers have to be taken before clearZones, because afterwards the lists no longer lead
    // to the objects.
    Tile* tile = zone->tiles[0].get();
    tile->materialId = 12;
    zone->addLight(Vec(1, 1, 1), false, 1, 0, 0);

    map->clearZones();
    EXPECT_TRUE(map->zones.empty());
    EXPECT_EQ(map->findZone(3), nullptr);
    // Pointers taken before stay usable (the sanitizers would flag a freed object).
    EXPECT_EQ(zone->id, 3);
    // The zone's own tile list is emptied as well, while its light list is left as it was.
    EXPECT_TRUE(zone->tiles.empty());
    EXPECT_EQ(zone->lights.size(), 1u);
    EXPECT_EQ(tile->materialId, 12);
}

TEST_F(MapTest, LoadLightsFillsTheNamedZones) {
    Zone* one = addZone(1);
    Zone* two = addZone(2);
    Zone* untouched = addZone(3);
    LevelBytes level;
    level.i32(2);
    // The entry for zone 2 comes before that for zone 1, so entries must be matched by id and not
    // by position. Weights are divided by their sum: 2, 1, 1 becomes 0.5, 0.25, 0.25.
    level.i32(2).f64s({2, 1, 1}).i32(2);
    lightRecord(level, 0.1, -2.5, 300.7, 7, 1.5, 0.3, 0.001);
    lightRecord(level, 4, 5, 6, 0, 2, 0, 0);
    level.i32(1).f64s({0, 3, 1}).i32(0);
    auto stream = level.stream();
    test::LogCapture log;
    map->loadLights(*stream);

    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(stream->position(), static_cast<std::int64_t>(level.size()));
    EXPECT_EQ(two->ambientWeight, 0.5f);
    EXPECT_EQ(two->directionalWeight, 0.25f);
    EXPECT_EQ(two->pointWeight, 0.25f);
    ASSERT_EQ(two->lights.size(), 2u);
    const LightPoint& light = *two->lights[0];
    EXPECT_EQ(light.position.x, 0.1f);
    EXPECT_EQ(light.position.y, -2.5f);
    EXPECT_EQ(light.position.z, 300.7f);
    EXPECT_EQ(light.castsShadows, 1); // 7 counts as true
    EXPECT_EQ(light.constantAttenuation, 1.5f);
    EXPECT_EQ(light.linearAttenuation, 0.3f);
    EXPECT_EQ(light.quadraticAttenuation, 0.001f);
    EXPECT_EQ(two->lights[1]->castsShadows, 0);
    EXPECT_EQ(two->lights[1]->position.y, 5.0f);

    EXPECT_EQ(one->ambientWeight, 0.0f);
    EXPECT_EQ(one->directionalWeight, 0.75f);
    EXPECT_EQ(one->pointWeight, 0.25f);
    EXPECT_TRUE(one->lights.empty());

    // A zone without an entry keeps the weights of a new zone, ambient light only.
    EXPECT_EQ(untouched->ambientWeight, 1.0f);
    EXPECT_EQ(untouched->pointWeight, 0.0f);
    EXPECT_TRUE(untouched->lights.empty());
}

TEST_F(MapTest, LoadLightsSkipsAnEntryForAnUnknownZone) {
    Zone* zone = addZone(1);
    LevelBytes level;
    level.i32(2);
    // The three lights of the unknown zone still have to be read, 3 * 68 = 204 bytes, or the next
    // entry would start in the wrong place. Offset 4 in the log is where this zone id stands.
    level.i32(42).f64s({1, 1, 1}).i32(3);
    for (int i = 0; i < 3; ++i) {
        lightRecord(level, i, i, i, 1, 1, 1, 1);
    }
    level.i32(1).f64s({1, 0, 1}).i32(1);
    lightRecord(level, 9, 8, 7, 0, 1, 0, 0);
    auto stream = level.stream();
    test::LogCapture log;
    map->loadLights(*stream);

    EXPECT_EQ(log.lines(),
              Lines{"ERROR: Map::loadLights: no zone has id 42; its lights are dropped (offset 4)"});
    EXPECT_EQ(stream->position(), static_cast<std::int64_t>(level.size()));
    EXPECT_EQ(zone->ambientWeight, 0.5f);
    EXPECT_EQ(zone->pointWeight, 0.5f);
    ASSERT_EQ(zone->lights.size(), 1u);
    EXPECT_EQ(zone->lights[0]->position.x, 9.0f);
}

TEST_F(MapTest, LoadLightsReportsWeightsThatDoNotSumAboveOnePercent) {
    Zone* zone = addZone(6);
    // Other weights are set first, so that the ambient-only result below must come from loadLights
    // and not from a new zone's defaults.
    zone->setLightWeights(0, 1, 1);
    LevelBytes level;
    // These weights add up to 0.01, which is on the limit and not above it.
    level.i32(1).i32(6).f64s({0.004, 0.003, 0.003}).i32(0);
    test::LogCapture log;
    map->loadLights(*level.stream());
    EXPECT_EQ(log.lines(),
              Lines{"ERROR: Map::loadLights: light weights of zone 6 do not add up to more than 0.01; "
                    "the zone is lit by ambient light only (offset 4)"});
    EXPECT_EQ(zone->ambientWeight, 1.0f);
    EXPECT_EQ(zone->directionalWeight, 0.0f);
    EXPECT_EQ(zone->pointWeight, 0.0f);
}

TEST_F(MapTest, LoadLightsReportsBadCounts) {
    struct Case {
        const char* name;
        std::int32_t entries;
        std::int32_t lights;
        Lines log;
        std::size_t kept; // lights of zone 1 afterwards
    };
    // A negative count ends the load with one message. A count that is too large is reported, but
    // reading goes on until the data runs out, so the one complete light is kept. Of the 104
    // bytes, 100 follow the entry count; the light count stands at 4 + 4 + 24 = 32, with 68 bytes
    // after it.
    const Case cases[] = {
        {"negative entry count",
         -2,
         1,
         {"ERROR: Map::loadLights: negative zone entry count -2 (offset 0)"},
         0},
        {"entry count beyond the data",
         1000000,
         1,
         {"ERROR: Map::loadLights: zone entry count 1000000 does not fit the 100 bytes left (offset 0)",
          LightsFailure},
         1},
        {"negative light count", 1, -5, {"ERROR: Map::loadLights: negative light count -5 (offset 32)"}, 0},
        {"light count beyond the data",
         1,
         INT32_MAX,
         {"ERROR: Map::loadLights: light count 2147483647 does not fit the 68 bytes left (offset 32)",
          LightsFailure},
         1},
    };
    for (const Case& c : cases) {
        // The zones of the previous case must go, since findZone would return the older zone 1 and
        // the new one would stay dark.
        map->zones.clear();
        Zone* zone = addZone(1);
        LevelBytes level;
        level.i32(c.entries).i32(1).f64s({1, 0, 0}).i32(c.lights);
        lightRecord(level, 1, 2, 3, 0, 1, 0, 0);
        test::LogCapture log;
        map->loadLights(*level.stream());
        EXPECT_EQ(log.lines(), c.log) << c.name;
        EXPECT_EQ(zone->lights.size(), c.kept) << c.name;
    }
}

TEST_F(MapTest, TruncatedLightsSectionKeepsWhatWasRead) {
    LevelBytes level;
    level.i32(1).i32(1).f64s({2, 1, 1}).i32(2);
    lightRecord(level, 1, 2, 3, 1, 1, 0, 0);
    lightRecord(level, 4, 5, 6, 1, 1, 0, 0);
    struct Case {
        const char* name;
        std::size_t cut;
        float ambient;
        std::size_t lights;
        const char* countProblem; // when the bytes left cannot hold a count, that is said first
    };
    // Weights take effect once all three are read, before the light count: a cut at 16 leaves
    // ambient at 1, a cut at 34 already gives 2 / 4 = 0.5. A light is added only when its 68 bytes
    // are complete, so 135 bytes yield one light and not two.
    const Case cases[] = {
        {"empty", 0, 1.0f, 0, nullptr},
        {"inside the zone id", 6, 1.0f, 0, "zone entry count 1 does not fit the 2 bytes left (offset 0)"},
        {"between the weights", 4 + 4 + 8, 1.0f, 0,
         "zone entry count 1 does not fit the 12 bytes left (offset 0)"},
        {"inside the light count", 4 + 4 + 24 + 2, 0.5f, 0,
         "zone entry count 1 does not fit the 30 bytes left (offset 0)"},
        {"inside the first light", 36 + 30, 0.5f, 0,
         "light count 2 does not fit the 30 bytes left (offset 32)"},
        {"after the first light", 36 + 68, 0.5f, 1,
         "light count 2 does not fit the 68 bytes left (offset 32)"},
        {"one byte short", level.size() - 1, 0.5f, 1,
         "light count 2 does not fit the 135 bytes left (offset 32)"},
    };
    for (const Case& c : cases) {
        map->zones.clear();
        Zone* zone = addZone(1);
        test::LogCapture log;
        map->loadLights(*level.stream(c.cut));
        Lines expected;
        // An empty stream fails on the entry count itself, so there is no count to complain about
        // and only the failure line is expected.
        if (c.countProblem != nullptr) {
            expected.push_back(std::string("ERROR: Map::loadLights: ") + c.countProblem);
        }
        expected.push_back(LightsFailure);
        EXPECT_EQ(log.lines(), expected) << c.name;
        EXPECT_EQ(zone->ambientWeight, c.ambient) << c.name;
        EXPECT_EQ(zone->lights.size(), c.lights) << c.name;
    }
}

} // namespace
} // namespace quarnel
