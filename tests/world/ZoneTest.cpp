/*
 * Feeds hand-built level bytes to a zone's load and compares the resulting fields, the captured
 * log lines and the final stream position. Well-formed records come first, then records cut short,
 * bad vertex counts and bad tile counts, where the expected log text includes the byte offset. The
 * remaining tests need no stream: they cover the defaults, the scaling of light weights and the
 * order of added lights. Byte positions in the tests rest on one layout: a 12-byte zone header,
 * then tiles of 24 header bytes, a 4-byte vertex count and 40 bytes per vertex.
 */
#include "world/Zone.h"

#include "support/LevelBytes.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <string>
#include <vector>

namespace quarnel {
namespace {

using test::LevelBytes;
using Lines = std::vector<std::string>;

const std::string ReadFailure = "ERROR: Zone::load - std::ios_base::failure Exception";

// Zone 5 with the sky shown and two tiles: a wall square and a portal triangle into zone 8.
LevelBytes twoTileZone() {
    // The sizes other tests count with: the header takes 12 bytes, the square 24 + 4 + 4 * 40 =
    // 188 and the triangle 24 + 4 + 3 * 40 = 148, so the record is 348 bytes long. Changing a tile
    // here moves the cut points of the truncation test.
    LevelBytes level;
    level.i32(5).i32(7).i32(2);
    level.tileHeader(2, 3, 5, 0, 0, -1).unitSquare();
    level.tileHeader(3, 0, 5, 8, 1, 4)
        .vertexBlock({{0, 0, 2.5, 0, 0}, {0, 1, 2.5, 0.1, 0}, {1, 1, 2.5, 0.1, 0.3}});
    return level;
}

TEST(Zone, NewZoneHasTheDefaultsOtherPartsRelyOn) {
    Zone zone;
    EXPECT_EQ(zone.id, -1);
    // The default direction has length one: 4/9 + 4/9 + 1/9 = 1.
    EXPECT_FLOAT_EQ(zone.lightDirection.x, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(zone.lightDirection.y, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(zone.lightDirection.z, 1.0f / 3.0f);
    EXPECT_EQ(zone.ambientWeight, 1.0f);
    EXPECT_EQ(zone.directionalWeight, 0.0f);
    EXPECT_EQ(zone.pointWeight, 0.0f);
}

TEST(Zone, LoadReadsTheRecordAndItsTilesInFileOrder) {
    LevelBytes level = twoTileZone();
    auto stream = level.stream();
    test::LogCapture log;
    Zone zone;
    zone.load(*stream);

    EXPECT_TRUE(log.lines().empty());
    // Ending exactly at the last byte shows that no field was skipped or read twice.
    EXPECT_EQ(stream->position(), static_cast<std::int64_t>(level.size()));
    EXPECT_EQ(zone.id, 5);
    EXPECT_TRUE(zone.skyVisible); // any non-zero int
    // ASSERT rather than EXPECT, because the lines below index both tiles.
    ASSERT_EQ(zone.tiles.size(), 2u);
    const Tile& wall = *zone.tiles[0];
    EXPECT_EQ(static_cast<std::int32_t>(wall.kind), 2);
    EXPECT_EQ(wall.materialId, 3);
    EXPECT_EQ(wall.vertexCount, 4);
    const Tile& portal = *zone.tiles[1];
    EXPECT_EQ(static_cast<std::int32_t>(portal.kind), 3);
    EXPECT_EQ(portal.targetZone, 8);
    EXPECT_EQ(portal.shiftMode, 1);
    EXPECT_EQ(portal.animationId, 4);
    EXPECT_EQ(portal.vertexCount, 3);
    // The file holds 0.1 as an eight-byte real. Exact equality with 0.1f holds only if the value
    // was narrowed to float, since 0.1 as a double differs from 0.1f.
    EXPECT_EQ(portal.vertices[1].u, 0.1f);
    // Loading has to fill the working copy of the vertices as well as the original ones.
    EXPECT_EQ(portal.workVertices[2].v, 0.3f);
}

TEST(Zone, ZeroTilesAndTheFollowingRecord) {
    LevelBytes level;
    // The 99 stands for the start of the next record. It must stay unread, so the position ends at
    // 12, just after three ints.
    level.i32(-4).i32(0).i32(0).i32(99);
    auto stream = level.stream();
    test::LogCapture log;
    Zone zone;
    zone.load(*stream);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(zone.id, -4);
    EXPECT_FALSE(zone.skyVisible);
    EXPECT_TRUE(zone.tiles.empty());
    EXPECT_EQ(stream->position(), 12);
}

TEST(Zone, TruncatedRecordKeepsWhatWasReadCompletely) {
    const LevelBytes level = twoTileZone();
    // Works out to 200: the 12-byte zone header plus the 188 bytes of the wall square.
    const std::size_t firstTileEnd = 12 + 24 + 4 + 4 * 40;
    struct Case {
        const char* name;
        std::size_t cut;
        std::int32_t id;
        bool sky;
        std::size_t tiles;
        const char* countProblem; // when the bytes left cannot hold the tile count, that is said first
    };
    // A field cut in the middle keeps its default, as the id of -1 shows at cut 3, and a tile cut
    // in the middle is not added. With two tiles announced, 128 bytes left bring the count
    // message, while the 188 left after the first tile do not.
    const Case cases[] = {
        {"empty", 0, -1, false, 0, nullptr},
        {"inside the id", 3, -1, false, 0, nullptr},
        {"after the id", 4, 5, false, 0, nullptr},
        {"after the sky flag", 8, 5, true, 0, nullptr},
        {"inside the tile count", 10, 5, true, 0, nullptr},
        {"inside the first tile's ints", 12 + 10, 5, true, 0, "tile count 2 does not fit the 10 bytes left"},
        {"inside the first vertex block", 12 + 24 + 4 + 100, 5, true, 0,
         "tile count 2 does not fit the 128 bytes left"},
        {"after the first tile", firstTileEnd, 5, true, 1, nullptr},
        {"inside the second tile's vertex block", firstTileEnd + 24 + 4 + 8, 5, true, 1, nullptr},
        {"one byte short", level.size() - 1, 5, true, 1, nullptr},
    };
    for (const Case& c : cases) {
        // A fresh capture and a fresh zone for each case, so neither log lines nor fields carry
        // over from the case before.
        test::LogCapture log;
        Zone zone;
        zone.load(*level.stream(c.cut));
        Lines expected;
        if (c.countProblem != nullptr) {
            expected.push_back(std::string("ERROR: Zone::load: ") + c.countProblem + " (offset 12)");
        }
        // Expected in every case, even for the empty stream, and after the count message where
        // there is one.
        expected.push_back(ReadFailure);
        EXPECT_EQ(log.lines(), expected) << c.name;
        EXPECT_EQ(zone.id, c.id) << c.name;
        EXPECT_EQ(zone.skyVisible, c.sky) << c.name;
        EXPECT_EQ(zone.tiles.size(), c.tiles) << c.name;
    }
}

TEST(Zone, ABadVertexCountCostsOnlyItsTile) {
    struct Case {
        std::int32_t count;
        std::size_t tiles; // an empty polygon stays, the other counts drop their tile
    };
    // Three tiles are written each time with the bad one in the middle, so the tiles on both sides
    // show whether reading stayed in step.
    for (const Case& c : {Case{0, 3}, Case{5, 2}, Case{-7, 2}}) {
        SCOPED_TRACE(c.count);
        LevelBytes level;
        level.i32(1).i32(0).i32(3);
        level.tileHeader(2, 0, 1, 0, 0, -1).unitSquare();
        // The vertex count follows the 24 header bytes. Here that is 12 + 188 + 24 = 224, and the
        // message must name this offset.
        const std::size_t badOffset = level.size() + 24;
        level.tileHeader(2, 0, 1, 0, 0, -1).i32(c.count);
        // Five vertices really follow a count of 5, so the loader has to step over 200 bytes to
        // reach the next tile. For 0 and -7 nothing follows the count.
        for (int i = 0; i < std::max(c.count, 0); ++i) {
            level.f64s({0, 0, 0, 0, 0});
        }
        level.tileHeader(3, 0, 1, 4, 0, -1).unitSquare();

        test::LogCapture log;
        Zone zone;
        auto stream = level.stream();
        zone.load(*stream);
        // A count of 0 is reported too, although its tile is kept.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("(offset " + std::to_string(badOffset) + ")"), std::string::npos);
        ASSERT_EQ(zone.tiles.size(), c.tiles);
        EXPECT_EQ(zone.tiles[0]->vertexCount, 4);
        EXPECT_EQ(static_cast<std::int32_t>(zone.tiles.back()->kind), 3); // the tile after it is read as written
        EXPECT_EQ(zone.tiles.back()->targetZone, 4);
        EXPECT_EQ(zone.tiles.back()->vertexCount, 4);
        EXPECT_EQ(stream->position(), static_cast<std::int64_t>(level.size()));
    }
}

TEST(Zone, NegativeTileCountReadsNoTiles) {
    for (std::int32_t count : {-1, -3, INT32_MIN}) {
        LevelBytes level;
        // A complete tile follows the count, so an empty list and a position of 12 show that the
        // loader stopped by choice and not for lack of data.
        level.i32(2).i32(1).i32(count).tileHeader(2, 0, 2, 0, 0, -1).unitSquare();
        test::LogCapture log;
        Zone zone;
        auto stream = level.stream();
        zone.load(*stream);
        const Lines expected = {"ERROR: Zone::load: negative tile count " + std::to_string(count) +
                                "; the zone gets no tiles (offset 12)"};
        EXPECT_EQ(log.lines(), expected);
        EXPECT_EQ(zone.id, 2);
        EXPECT_TRUE(zone.tiles.empty());
        EXPECT_EQ(stream->position(), 12);
    }
}

TEST(Zone, TileCountBeyondTheBytesLeftIsReportedAndReadUntilTheDataEnds) {
    // Only one tile is present. 3 is a small excess and INT32_MAX the largest possible one, and
    // the outcome must be the same for both.
    for (std::int32_t count : {3, 1000, INT32_MAX}) {
        LevelBytes level;
        level.i32(2).i32(1).i32(count).tileHeader(2, 0, 2, 0, 0, -1).unitSquare();
        // 188 bytes, the size of the single tile after the header.
        const std::size_t left = level.size() - 12;
        test::LogCapture log;
        Zone zone;
        auto stream = level.stream();
        zone.load(*stream);
        const Lines expected = {"ERROR: Zone::load: tile count " + std::to_string(count) +
                                    " does not fit the " + std::to_string(left) + " bytes left (offset 12)",
                                ReadFailure};
        EXPECT_EQ(log.lines(), expected);
        EXPECT_EQ(zone.tiles.size(), 1u);
        EXPECT_EQ(stream->position(), static_cast<std::int64_t>(level.size()));
    }
}

TEST(Zone, LightWeightsAreScaledToSumOne) {
    struct Case {
        float ambient, directional, point;
        float expectedAmbient, expectedDirectional, expectedPoint;
    };
    // Each weight is divided by the sum: 2, 1, 1 add up to 4 and give 0.5, 0.25, 0.25. A sum of
    // 0.012 is still scaled, while a sum of 0.01 or less, or one that is not finite, gives full
    // ambient light.
    const Case cases[] = {
        {2, 1, 1, 0.5f, 0.25f, 0.25f},
        {0, 0, 0, 1, 0, 0},
        {0.005f, 0.005f, 0, 1, 0, 0}, // sum 0.01 is not enough
        {0.004f, 0.004f, 0.004f, 1.0f / 3, 1.0f / 3, 1.0f / 3},
        {0, 3, 1, 0, 0.75f, 0.25f},
        {0, 0, 0.02f, 0, 0, 1},
        {-1, -1, 0, 1, 0, 0},
        {INFINITY, 1, 1, 1, 0, 0}, // not finite: the weights would be NaN
        {NAN, 1, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        Zone zone;
        // Moves the weights off their defaults first. A new zone already holds 1, 0, 0, so without
        // this a call that changed nothing would pass the fallback cases.
        zone.setLightWeights(0.1f, 0.2f, 0.7f);
        zone.setLightWeights(c.ambient, c.directional, c.point);
        EXPECT_FLOAT_EQ(zone.ambientWeight, c.expectedAmbient)
            << c.ambient << " " << c.directional << " " << c.point;
        EXPECT_FLOAT_EQ(zone.directionalWeight, c.expectedDirectional) << c.ambient;
        EXPECT_FLOAT_EQ(zone.pointWeight, c.expectedPoint) << c.ambient;
    }
}

TEST(Zone, AddLightAppendsInOrder) {
    Zone zone;
    zone.addLight(Vec(1, 2, 3), true, 4, 5, 6);
    zone.addLight(Vec(-1, 0, 0), false, 1, 0, 0);
    ASSERT_EQ(zone.lights.size(), 2u);
    const LightPoint& first = *zone.lights[0];
    EXPECT_EQ(first.position.z, 3.0f);
    // The flag is kept as a number, so true is compared as 1 and false as 0.
    EXPECT_EQ(first.castsShadows, 1);
    EXPECT_EQ(first.constantAttenuation, 4.0f);
    EXPECT_EQ(first.linearAttenuation, 5.0f);
    EXPECT_EQ(first.quadraticAttenuation, 6.0f);
    EXPECT_EQ(zone.lights[1]->position.x, -1.0f);
    EXPECT_EQ(zone.lights[1]->castsShadows, 0);
}

} // namespace
} // namespace quarnel
