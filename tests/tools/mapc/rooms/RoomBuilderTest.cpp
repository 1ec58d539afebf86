// The room builder's steps, each on a small plan written by hand: floor and ceiling, walls cut
// around an opening, blocks and their hidden sides, decals, the outside of a taller room over an
// open one, and the order the zone's tiles are put in.
#include "RoomPlans.h"

#include "mapc/core/Diagnostics.h"
#include "mapc/rooms/RoomBuilder.h"

#include <gtest/gtest.h>

namespace quarnel::test {
namespace {

struct Built {
    mapc::Diagnostics diagnostics;
    std::vector<ZoneRecord> zones;
    std::vector<std::int32_t> kinds;
    std::vector<std::vector<mapc::SourcePlace>> places;
};

void build(const std::vector<mapc::ZonePlan>& zones, const std::vector<mapc::OpeningPlan>& openings,
           Built& out) {
    mapc::RoomBuilder builder(squareTextures(), out.diagnostics, 100, {});
    builder.build(zones, openings, out.zones, out.kinds, out.places);
}

bool isKind(const TileRecord& tile, std::int32_t kind) {
    return tile.kind == kind;
}

TEST(RoomBuilder, FloorAndCeilingCoverTheFootprintAndFaceIntoTheRoom) {
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "closed");
        mapc::ZonePlan zone = boxZone("hall", 1, 0, 0, 192, 128, 16, 144);
        zone.open = open;
        Built built;
        build({zone}, {}, built);
        ASSERT_EQ(built.zones.size(), 1u);
        const std::vector<TileRecord>& tiles = built.zones[0].tiles;
        const mapc::V3 inside{96, 80, 64};
        double floorArea = 0.0, ceilingArea = 0.0;
        for (const TileRecord& tile : tiles) {
            EXPECT_EQ(tile.zoneId, 1);
            EXPECT_LT(sideOf(tile, inside), 0.0) << "a tile faces away from the room";
            if (tile.kind == 1) {
                EXPECT_DOUBLE_EQ(highestOf(tile), 16.0);
                floorArea += areaOf(tile);
            } else if (lowestOf(tile) == 144.0) {
                ceilingArea += areaOf(tile);
            }
        }
        EXPECT_NEAR(floorArea, 192.0 * 128.0, 1e-6);
        EXPECT_NEAR(ceilingArea, open ? 0.0 : 192.0 * 128.0, 1e-6);
        EXPECT_EQ(built.diagnostics.getErrorCount(), 0);
    }
}

TEST(RoomBuilder, AWallIsCutAroundItsOpeningAndThePortalsFillTheHole) {
    const mapc::ZonePlan a = boxZone("a", 1, 0, 0, 128, 128);
    const mapc::ZonePlan b = boxZone("b", 2, 128, 0, 256, 128);
    mapc::OpeningPlan opening;
    opening.zoneA = 0;
    opening.zoneB = 1;
    opening.at = {128, 64};
    opening.width = 48;
    opening.bottomGiven = true;
    opening.bottom = 16;
    opening.height = 64;
    Built built;
    build({a, b}, {opening}, built);
    ASSERT_EQ(built.diagnostics.getErrorCount(), 0) << built.diagnostics.format();
    for (std::size_t z = 0; z < 2; ++z) {
        SCOPED_TRACE(z);
        const std::vector<TileRecord>& tiles = built.zones[z].tiles;
        const auto onSharedWall = [](const TileRecord& tile) {
            for (const VertexRecord& v : tile.vertices) {
                if (v.x != 128.0) {
                    return false;
                }
            }
            return true;
        };
        const double wall =
            areaWhere(tiles, [&](const TileRecord& t) { return isKind(t, 2) && onSharedWall(t); });
        const double portal = areaWhere(tiles, [](const TileRecord& t) { return isKind(t, 3); });
        EXPECT_NEAR(wall, 128.0 * 128.0 - 48.0 * 64.0, 1e-6);
        EXPECT_NEAR(portal, 48.0 * 64.0, 1e-6);
        for (const TileRecord& tile : tiles) {
            if (tile.kind == 3) {
                EXPECT_EQ(tile.targetZone, z == 0 ? 2 : 1);
                EXPECT_DOUBLE_EQ(lowestOf(tile), 16.0);
                EXPECT_DOUBLE_EQ(highestOf(tile), 80.0);
            }
        }
        // The portals come after the room's own tiles, and each is placed at its opening.
        ASSERT_FALSE(tiles.empty());
        EXPECT_EQ(tiles.back().kind, 3);
    }
}

TEST(RoomBuilder, BlockTopsComeFromTheHighestDownBeforeTheFloor) {
    mapc::ZonePlan zone = boxZone("yard", 1, 0, 0, 256, 256);
    for (const auto& [x, top] : {std::pair{32.0, 24.0}, std::pair{96.0, 56.0}, std::pair{160.0, 40.0}}) {
        mapc::BlockPlan block;
        block.footprint = {{x, 32}, {x + 32, 32}, {x + 32, 64}, {x, 64}};
        block.top.base = top;
        block.topFace = block.sideFace = block.bottomFace = zone.floorFace;
        zone.blocks.push_back(block);
    }
    Built built;
    build({zone}, {}, built);
    std::vector<double> floors;
    for (const TileRecord& tile : built.zones[0].tiles) {
        if (tile.kind == 1) {
            floors.push_back(highestOf(tile));
        }
    }
    ASSERT_FALSE(floors.empty());
    EXPECT_EQ(std::vector<double>(floors.begin(), floors.begin() + 3), (std::vector<double>{56, 40, 24}));
    for (std::size_t i = 3; i < floors.size(); ++i) {
        EXPECT_EQ(floors[i], 0.0);
    }
}

// A still block against a wall leaves out the side that lies on the wall; a moving one keeps all
// its sides and has no floor to stand on.
TEST(RoomBuilder, ABlockLeavesOutTheSideOnTheWallUnlessItMoves) {
    struct Case {
        std::int32_t animation;
        double sideArea; // of the four 32 × 48 sides
        double floorArea;
    };
    for (const Case& c :
         {Case{-1, 3 * 32.0 * 48.0, 128.0 * 128.0 + 32.0 * 32.0}, Case{5, 4 * 32.0 * 48.0, 128.0 * 128.0}}) {
        SCOPED_TRACE(c.animation);
        mapc::ZonePlan zone = boxZone("room", 1, 0, 0, 128, 128);
        mapc::BlockPlan block;
        block.footprint = {{0, 48}, {32, 48}, {32, 80}, {0, 80}}; // its west side on the west wall
        block.top.base = 48;
        block.topFace = block.sideFace = block.bottomFace = zone.floorFace;
        block.animation = c.animation;
        zone.blocks.push_back(block);
        Built built;
        build({zone}, {}, built);
        const std::vector<TileRecord>& tiles = built.zones[0].tiles;
        const auto isBlockSide = [](const TileRecord& t) {
            return t.kind == 2 && highestOf(t) == 48.0 && lowestOf(t) == 0.0;
        };
        EXPECT_NEAR(areaWhere(tiles, isBlockSide), c.sideArea, 1e-6);
        // The floor runs under the block; a still block's top is one more floor.
        EXPECT_NEAR(areaWhere(tiles, [](const TileRecord& t) { return isKind(t, 1); }), c.floorArea, 1e-6);
        for (const TileRecord& tile : tiles) {
            if (tile.animationId == 5) {
                EXPECT_EQ(tile.kind, 2);
            }
        }
        // A moving block's kind, with the kinds it links to, is one the level must hold.
        EXPECT_EQ(built.kinds.empty(), c.animation == -1);
        if (c.animation != -1) {
            EXPECT_EQ(built.kinds.front(), 5);
        }
    }
}

TEST(RoomBuilder, ADecalHangsOneUnitInFrontOfItsWall) {
    mapc::ZonePlan zone = boxZone("room", 1, 0, 0, 128, 128);
    mapc::DecalPlan decal;
    decal.at = {64, 128}; // on the north wall
    decal.width = 32;
    decal.bottom = 20;
    decal.top = 52;
    decal.face = zone.floorFace;
    zone.decals.push_back(decal);
    Built built;
    build({zone}, {}, built);
    const double area = areaWhere(built.zones[0].tiles, [](const TileRecord& t) {
        for (const VertexRecord& v : t.vertices) {
            if (v.z != 127.0) {
                return false;
            }
        }
        return true;
    });
    EXPECT_NEAR(area, 32.0 * 32.0, 1e-6);
}

// Seen from an open room, a taller room beside it shows the outside of its walls above the open
// room's wall tops, built as tiles of the open room.
TEST(RoomBuilder, AnOpenRoomGetsTheOutsideOfATallerNeighbourAboveItsWalls) {
    struct Case {
        double tallCeiling;
        double outsideArea;
    };
    for (const Case& c : {Case{256.0, 128.0 * 128.0}, Case{128.0, 0.0}}) {
        SCOPED_TRACE(c.tallCeiling);
        mapc::ZonePlan yard = boxZone("yard", 1, 0, 0, 128, 128, 0, 128);
        yard.open = true;
        yard.sky = true;
        const mapc::ZonePlan tower = boxZone("tower", 2, 128, 0, 256, 128, 0, c.tallCeiling);
        mapc::OpeningPlan opening;
        opening.zoneA = 0;
        opening.zoneB = 1;
        opening.at = {128, 64};
        opening.width = 32;
        opening.height = 64;
        Built built;
        build({yard, tower}, {opening}, built);
        ASSERT_EQ(built.diagnostics.getErrorCount(), 0) << built.diagnostics.format();
        const double outside = areaWhere(
            built.zones[0].tiles, [](const TileRecord& t) { return t.kind == 2 && lowestOf(t) >= 128.0; });
        EXPECT_NEAR(outside, c.outsideArea, 1e-6);
    }
}

} // namespace
} // namespace quarnel::test
