/*
 * Compiles small level descriptions and checks the records and messages that come out, from the
 * facing of tiles to the exit status of the command-line tool. Most tests pass a text to
 * compileText, make sure it succeeded, and then walk the tiles of the resulting zones, which stand
 * in the order of the text. In those walks kind 1 is a floor, 2 a wall and 3 a portal, and sideOf
 * is negative on the side a tile is seen from. Two tables hold the texts that must fail or only
 * warn; they are glued together from shared pieces, whose line counts enter into the expected
 * positions.
 */
#include "CompileHelpers.h"

#include "levelfile/MapWriter.h"
#include "mapc/level/LevelChecker.h"
#include "mapc/level/LevelGeometry.h"
#include "mapc/rooms/AnimationKinds.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>

namespace quarnel::test {
namespace {

using mapc::V3;

// Three rooms of different shapes: a box, a hexagon given clockwise, and a box whose floor
// ramps up towards +x, with walls that do not fall on texture boundaries.
const std::string Rooms = basicTextures() + R"(
[[zones]]
name = "box"
box = [-300, -170, 310, 250]
ceiling = 203
material = "wall"
floor_material = "wide"

[[zones]]
name = "hexagon"
polygon = [[1000, 0], [1050, -86.6], [1150, -86.6], [1200, 0], [1150, 86.6], [1050, 86.6]]
floor = 16
ceiling = 300
material = "wall"

[[zones]]
name = "ramp"
box = [2000, 0, 2500, 300]
slope = { towards = "+x", rise = 96 }
ceiling = 260
material = "wide"

[camera]
zone = "box"
position = [0, 0]
)";

// Gives a point well inside a convex room, from which its tiles can be judged. The zone needs at
// least one floor tile, since the sum is divided by their number.
V3 interiorOf(const Compiled& compiled, std::size_t zone) {
    // The middle of the zone's floor tiles, lifted halfway to the ceiling.
    V3 sum;
    int count = 0;
    // Taken over all tiles, not just the floor, so that the ceiling gives the upper end. For the
    // hexagon, with its floor at 16 and ceiling at 300, the height becomes 158.
    double low = 1e300, high = -1e300;
    for (const TileRecord& tile : compiled.level.zones[zone].tiles) {
        for (const VertexRecord& v : tile.vertices) {
            low = std::min(low, v.y);
            high = std::max(high, v.y);
        }
        if (tile.kind == 1) {
            sum = sum + centreOf(tile);
            ++count;
        }
    }
    sum = sum * (1.0 / count);
    // Replaces the averaged floor height, which would put the point on the floor itself and so in
    // the plane of the tiles to be tested.
    sum.y = (low + high) / 2.0;
    return sum;
}

TEST(LevelCompiler, EveryTileOfARoomIsSeenFromInside) {
    const Compiled compiled = compileText(Rooms);
    ASSERT_TRUE(compiled.ok) << compiled.diagnostics.format();
    ASSERT_EQ(compiled.level.zones.size(), 3u);
    for (std::size_t z = 0; z < 3; ++z) {
        const V3 inside = interiorOf(compiled, z);
        int walls = 0, floors = 0;
        for (const TileRecord& tile : compiled.level.zones[z].tiles) {
            // Asks for a full unit of distance and not just the right sign, so a tile turned the
            // right way but running almost through the middle of the room fails too.
            EXPECT_LT(sideOf(tile, inside), -1.0) << "zone " << z << " tile at " << centreOf(tile).x << ", "
                                                  << centreOf(tile).y << ", " << centreOf(tile).z;
            EXPECT_EQ(tile.zoneId, compiled.level.zones[z].id);
            // Each comparison adds 0 or 1. Ceiling tiles enter neither count, though their facing
            // is tested above.
            walls += tile.kind == 2;
            floors += tile.kind == 1;
        }
        // Rules out a room that passes merely because it has too few tiles. More than four walls
        // are asked even of the boxes, whose long sides have to be cut into pieces.
        EXPECT_GT(walls, 4);
        EXPECT_GT(floors, 1);
    }
}

TEST(LevelCompiler, TilesNeverExceedTheirTexture) {
    const Compiled compiled = compileText(Rooms);
    ASSERT_TRUE(compiled.ok) << compiled.diagnostics.format();
    const LevelData& level = compiled.level;
    int checked = 0;
    for (const ZoneRecord& zone : level.zones) {
        for (const TileRecord& tile : zone.tiles) {
            ASSERT_GE(tile.vertices.size(), 3u);
            ASSERT_LE(tile.vertices.size(), 4u);
            for (const VertexRecord& v : tile.vertices) {
                // Coordinates beyond 0 to 1 would mean that a tile repeats its texture; a surface
                // larger than the texture has to be cut into several tiles instead.
                EXPECT_GE(v.u, 0.0);
                EXPECT_LE(v.u, 1.0);
                EXPECT_GE(v.v, 0.0);
                EXPECT_LE(v.v, 1.0);
            }
            expectWithinTexture(level, tile);
            ++checked;
        }
    }
    // The 610 × 420 box floor alone needs 10 × 14 pieces of its 128 × 32 texture.
    EXPECT_GT(checked, 140);
}

// Two rooms side by side with a door between them and a window beside it.
const std::string Pair =
    basicTextures() + textureSection("door", "door", "[128, 128]") +
    textureSection("lattice", "window", "[64, 64]") + zoneSection("west", "[-512, -256, 0, 256]") +
    zoneSection("east", "[0, -256, 512, 256]", "floor = 0\nceiling = 300") +
    openingSection("west", "east", "[0, -100]", 192,
                   "height = 128\ndoor = { type = \"sliding\", material = \"door\" }") +
    openingSection("east", "west", "[0, 150]", 64, "bottom = 100\ntop = 164\nwindow = \"lattice\"") +
    cameraSection("west", "[-300, 0]", "yaw = -90");

// Pair has two openings, so each room must hold two portals, each leading to the other room. The
// window names its zones in the opposite order to the door, which must make no difference.
TEST(LevelCompiler, AnOpeningGivesAPortalPairEachSeenFromItsOwnZone) {
    const Compiled compiled = compileText(Pair);
    ASSERT_TRUE(compiled.ok) << compiled.diagnostics.format();
    const ZoneRecord& west = compiled.level.zones[0];
    const ZoneRecord& east = compiled.level.zones[1];
    // The middle of each room, on either side of the shared wall x = 0. A portal must show its
    // front to the point in its own zone and its back to the other.
    const V3 westInside{-256, 64, 0}, eastInside{256, 64, 0};
    std::vector<const TileRecord*> westPortals, eastPortals;
    for (const TileRecord& tile : west.tiles) {
        if (tile.kind == 3) {
            westPortals.push_back(&tile);
        }
    }
    for (const TileRecord& tile : east.tiles) {
        if (tile.kind == 3) {
            eastPortals.push_back(&tile);
        }
    }
    // These stop the test on a wrong count, because the two portals are indexed further down.
    ASSERT_EQ(westPortals.size(), 2u);
    ASSERT_EQ(eastPortals.size(), 2u);
    for (const TileRecord* portal : westPortals) {
        EXPECT_EQ(portal->targetZone, east.id);
        EXPECT_LT(sideOf(*portal, westInside), 0.0);
        EXPECT_GT(sideOf(*portal, eastInside), 0.0);
    }
    for (const TileRecord* portal : eastPortals) {
        EXPECT_EQ(portal->targetZone, west.id);
        EXPECT_LT(sideOf(*portal, eastInside), 0.0);
        EXPECT_GT(sideOf(*portal, westInside), 0.0);
    }
    // The door's portal is invisible (material 0); the window's carries its keyed material.
    const TileRecord* door = westPortals[0]->materialId == 0 ? westPortals[0] : westPortals[1];
    const TileRecord* window = westPortals[0]->materialId == 0 ? westPortals[1] : westPortals[0];
    EXPECT_EQ(door->materialId, 0);
    // A tile leads to its texture in two steps: the tile names a material, and the material lists
    // texture indices, of which the first is used here.
    const TextureRecord& lattice = compiled.level.textures[std::size_t(
        compiled.level.materials[std::size_t(window->materialId)].textureIndices[0])];
    EXPECT_EQ(lattice.colorKey, 0);
    // No wall of either zone covers the middle of an opening.
    for (const ZoneRecord* zone : {&west, &east}) {
        for (const TileRecord& tile : zone->tiles) {
            // Door leaves carry an animationId and do stand in the opening while closed, so only
            // fixed walls are tested.
            if (tile.kind != 2 || tile.animationId != -1) {
                continue;
            }
            // The door reaches from the floor to 128 at z = -100, so its middle is at height 64;
            // the window reaches from 100 to 164 at z = 150, so its middle is at 132.
            for (const V3 hole : {V3{0, 64, -100}, V3{0, 132, 150}}) {
                const bool onPlane = std::fabs(sideOf(tile, hole)) < 1e-6;
                double lowZ = 1e9, highZ = -1e9, lowY = 1e9, highY = -1e9;
                for (const VertexRecord& v : tile.vertices) {
                    lowZ = std::min(lowZ, v.z), highZ = std::max(highZ, v.z);
                    lowY = std::min(lowY, v.y), highY = std::max(highY, v.y);
                }
                // The bounds are strict, so a wall piece that ends at the edge of an opening does
                // not count. x needs no range of its own, as the plane test settles it.
                const bool covers = hole.z > lowZ && hole.z < highZ && hole.y > lowY && hole.y < highY;
                EXPECT_FALSE(onPlane && covers) << "a wall of zone " << zone->id << " covers an opening";
            }
        }
    }
}

TEST(LevelCompiler, DoorLeavesComeBeforeThePortalAndSlideAwayFromTheOpening) {
    const Compiled compiled = compileText(Pair);
    ASSERT_TRUE(compiled.ok) << compiled.diagnostics.format();
    for (const ZoneRecord& zone : compiled.level.zones) {
        // Start values for a minimum and a maximum: the lowest index of a portal and the highest
        // of a leaf. Comparing them at the end shows that every leaf stands before every portal in
        // the zone's list.
        std::size_t firstPortal = zone.tiles.size(), lastLeaf = 0;
        std::set<std::int32_t> kinds;
        for (std::size_t t = 0; t < zone.tiles.size(); ++t) {
            const TileRecord& tile = zone.tiles[t];
            if (tile.kind == 3) {
                firstPortal = std::min(firstPortal, t);
            }
            if (tile.animationId == -1) {
                continue;
            }
            lastLeaf = t;
            kinds.insert(tile.animationId);
            const mapc::AnimationKinds::Kind kind = mapc::AnimationKinds::describe(tile.animationId);
            // Ends the test for an unknown kind, before its movement is read.
            ASSERT_TRUE(kind.known);
            // The leaf moves along the wall (z here), away from the opening's centre at z = -100,
            // and far enough that it leaves the opening from -196 to -4 entirely.
            EXPECT_EQ(kind.open.x, 0.0);
            EXPECT_EQ(kind.open.y, 0.0);
            const double centre = centreOf(tile).z;
            // The product is positive only if the leaf moves to the side it already stands on. A
            // leaf centred at -148 is 48 short of the centre, so its movement must be negative
            // too.
            EXPECT_GT((centre - (-100.0)) * kind.open.z, 0.0);
            for (const VertexRecord& v : tile.vertices) {
                // Every corner must leave the opening, the inner edge included: one at z = -100
                // has to move by at least 96 to reach -196 or -4.
                const double moved = v.z + kind.open.z;
                EXPECT_TRUE(moved <= -196.0 + 1e-6 || moved >= -4.0 - 1e-6) << "leaf stays in the opening";
            }
        }
        // The two leaves go opposite ways, so each zone needs a kind for either direction.
        EXPECT_EQ(kinds.size(), 2u);
        EXPECT_LT(lastLeaf, firstPortal);
    }
    // Both kinds of the pair are in the animation list.
    std::set<std::int32_t> listed;
    for (const AnimationRecord& animation : compiled.level.animations) {
        listed.insert(animation.kind);
    }
    // A tile refers to its animation by kind, so a kind missing from the level's list would leave
    // the leaf with no entry to match.
    for (const TileRecord& tile : compiled.level.zones[0].tiles) {
        if (tile.animationId != -1) {
            EXPECT_EQ(listed.count(tile.animationId), 1u);
        }
    }
}

TEST(LevelCompiler, TheFloorSearchFindsTheTopOfEachStep) {
    const Compiled compiled = compileText(basicTextures() + R"(
[[zones]]
name = "hall"
box = [0, 0, 512, 512]
ceiling = 300
material = "wall"
stairs = [{ box = [200, 100, 328, 300], towards = "+x", steps = 4, rise = 64 }]

[camera]
zone = "hall"
position = [100, 100]
)");
    ASSERT_TRUE(compiled.ok) << compiled.diagnostics.format();
    for (int step = 0; step < 4; ++step) {
        // The stairs are 128 long and have 4 steps, so each is 32 deep and 16 high. The eye stands
        // over the middle of each step, at x = 216, 248, 280 and 312, where the floor must be
        // found at 16, 32, 48 and 64.
        const V3 eye{200.0 + 32.0 * step + 16.0, 200.0, 200.0};
        mapc::LevelGeometry::FloorHit hit;
        ASSERT_TRUE(mapc::LevelGeometry::floorFollowed(compiled.level, 1, eye, 100, hit));
        EXPECT_DOUBLE_EQ(hit.height, 16.0 * (step + 1));
    }
    // The camera is given by two coordinates only, and (100, 100) lies beside the stairs on the
    // floor at 0. The height is therefore the eye height used when the text names none.
    EXPECT_DOUBLE_EQ(compiled.level.camera.position.y, 64.0);
}

TEST(LevelCompiler, AGateLiftsOnlyWhenItClearsTheEye) {
    const std::string gate = basicTextures() + textureSection("bars", "grille", "[128, 128]") +
                             zoneSection("a", "[-512, -256, 0, 256]") +
                             zoneSection("b", "[0, -256, 512, 256]") +
                             openingSection("a", "b", "[0, 0]", 128,
                                            "height = 128\ndoor = { type = \"gate\", material = \"bars\" }") +
                             cameraSection("a", "[-200, 0]");
    const Compiled low = compileText(gate);
    ASSERT_TRUE(low.ok) << low.diagnostics.format();
    std::set<std::int32_t> kinds;
    for (const AnimationRecord& animation : low.level.animations) {
        kinds.insert(animation.kind);
    }
    // The lifting kind and the two kinds it starts with it.
    EXPECT_EQ(kinds.size(), 3u);
    for (const TileRecord& tile : low.level.zones[0].tiles) {
        if (tile.animationId != -1) {
            // The gate has to rise past the usual eye height of 64 with a unit to spare.
            EXPECT_GT(mapc::AnimationKinds::describe(tile.animationId).open.y, 64.0 + 1.0);
        }
    }
    std::string tall = gate;
    // Lands in the camera's table because that section ends the text. An eye at 140 is higher than
    // the 128 the gate can rise, so the same level must now be refused.
    tall += "eye_height = 140\n";
    const Compiled high = compileText(tall);
    EXPECT_FALSE(high.ok);
    ASSERT_FALSE(high.errors().empty());
    EXPECT_NE(high.errors()[0].find("lifts only 128"), std::string::npos) << high.errors()[0];
}

// One text that must not compile. The name becomes part of the test's name, so it has to be unique
// and free of spaces and signs.
struct ErrorCase {
    const char* name;
    std::string text;
    std::string expected; // the start of the first error line
};

// What GoogleTest prints for a case (GetParam() in listings and failures): its name.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class CompileErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CompileErrors, NameTheirFileLineAndColumn) {
    const Compiled compiled = compileText(GetParam().text);
    EXPECT_FALSE(compiled.ok);
    const std::vector<std::string> errors = compiled.errors();
    ASSERT_FALSE(errors.empty());
    // Compares only as much of the message as the case gives, so a case can stop after the
    // position and leave the wording open, as the syntax case does. An error shorter than that is
    // simply compared whole.
    EXPECT_EQ(errors[0].substr(0, GetParam().expected.size()), GetParam().expected) << errors[0];
}

const std::string Room = R"(
[[textures]]
name = "plain"
generator = "noise"
size = [64, 64]

[[zones]]
name = "a"
box = [0, 0, 256, 256]
ceiling = 200
material = "plain"
)";
// Opens a new table, so keys meant for the room must be put in front of it.
const std::string Camera = R"(
[camera]
zone = "a"
position = [128, 128]
)";

INSTANTIATE_TEST_SUITE_P(
    LevelCompiler, CompileErrors,
    ::testing::Values(
        ErrorCase{"syntax", "[[zones]\nname = 1\n", "test.toml:1:"},
        ErrorCase{"unknown_material", Room + "floor_material = \"stone\"\n" + Camera,
                  "test.toml:12:18: error: no material or texture named 'stone'"},
        ErrorCase{"unknown_key", Room + "flor = 3\n" + Camera, "test.toml:12:1: error: unknown key 'flor'"},
        ErrorCase{"camera_outside", Room + "[camera]\nzone = \"a\"\nposition = [500, 64, 500]\n",
                  "test.toml:12:1: error: the camera at (500, 64, 500) lies outside every zone"},
        ErrorCase{"eye_too_low",
                  Room + "[camera]\nzone = \"a\"\nposition = [100, 190, 100]\neye_height = 40\n",
                  "test.toml:12:1: error: eye height 40 cannot reach the floor 190 below the camera"},
        ErrorCase{
            "opening_off_wall",
            Room +
                "[[zones]]\nname = \"b\"\nbox = [256, 0, 512, 256]\nceiling = 200\nmaterial = \"plain\"\n"
                "[[openings]]\nzones = [\"a\", \"b\"]\nat = [100, 100]\nwidth = 64\nheight = 64\n" +
                Camera,
            "test.toml:17:1: error: opening at (100, 100) lies on no wall of zone 'a'"},
        ErrorCase{"unmatched_portal",
                  Room +
                      "[[zones.tiles]]\nkind = \"portal\"\nmaterial = 0\ntarget = 2\n"
                      "vertices = [[256, 0, 0, 0, 0], [256, 0, 64, 1, 0], [256, 64, 64, 1, 1], [256, 64, 0, "
                      "0, 1]]\n"
                      "[[zones]]\nid = 2\n" +
                      Camera,
                  "test.toml:12:1: error: portal tile"},
        ErrorCase{"unknown_sprite",
                  Room + "particles = [{ kind = 3, position = [10, 10, 10], sprites = [\"glow\"] }]\n" +
                      Camera,
                  "test.toml:12:62: error: no sprite named 'glow'"},
        ErrorCase{"not_convex",
                  R"([[textures]]
name = "plain"
generator = "noise"
size = [64, 64]
[[zones]]
polygon = [[0, 0], [100, 0], [50, 20], [100, 100], [0, 100]]
ceiling = 100
material = "plain"
)" + Camera,
                  "test.toml:6:11: error: polygon is not convex"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// One text that compiles with exactly one warning.
struct WarningCase {
    const char* name;
    std::string text;
    std::string expected; // a part of the one warning
};

void PrintTo(const WarningCase& c, std::ostream* os) {
    *os << c.name;
}

class CompileWarnings : public ::testing::TestWithParam<WarningCase> {};

TEST_P(CompileWarnings, LetTheLevelCompileButSayWhatLooksWrong) {
    const Compiled compiled = compileText(GetParam().text);
    EXPECT_TRUE(compiled.ok) << compiled.diagnostics.format();
    // Exactly one message is allowed, so a case must give no other cause for a warning, such as a
    // room that nothing leads into.
    ASSERT_EQ(compiled.diagnostics.entries().size(), 1u) << compiled.diagnostics.format();
    EXPECT_FALSE(compiled.diagnostics.entries()[0].isError);
    EXPECT_NE(compiled.diagnostics.entries()[0].message.find(GetParam().expected), std::string::npos)
        << compiled.diagnostics.format();
}

// Shares the wall x = 256 with room a. The cases that use it also put an opening there, without
// which b would bring a warning of its own for being out of reach.
const std::string Neighbour = R"(
[[zones]]
name = "b"
box = [256, 0, 512, 256]
ceiling = 200
material = "plain"
)";

// The two window cases differ in height so that each brings only its own warning. The first spans
// 100 to 164, above an eye at 64; the second spans 20 to 84, which takes that eye in.
INSTANTIATE_TEST_SUITE_P(
    LevelCompiler, CompileWarnings,
    ::testing::Values(
        WarningCase{"window_without_key",
                    "[[materials]]\nname = \"nothing\"\ntextures = [\"plain\"]\n" + Room + Neighbour +
                        "[[openings]]\nzones = [\"a\", \"b\"]\nat = [256, 128]\nwidth = 64\n"
                        "bottom = 100\nheight = 64\nwindow = \"plain\"\n" +
                        Camera,
                    "which has no colour key"},
        WarningCase{"low_window",
                    Room + Neighbour +
                        "[[textures]]\nname = \"bars\"\ngenerator = \"window\"\nsize = [64, 64]\n"
                        "[[openings]]\nzones = [\"a\", \"b\"]\nat = [256, 128]\nwidth = 64\nbottom = 20\n"
                        "height = 64\nwindow = \"bars\"\n" +
                        Camera,
                    "the camera can walk through it"},
        WarningCase{"small_sky",
                    Room +
                        "sky = true\n[sky]\nmaterials = [\"plain\", \"plain\", \"plain\", \"plain\", "
                        "\"plain\", \"plain\"]\n" +
                        Camera,
                    "clamps at its edge"}),
    [](const ::testing::TestParamInfo<WarningCase>& info) { return std::string(info.param.name); });

TEST(LevelCompiler, ReportsEveryErrorAtOnce) {
    const Compiled compiled =
        compileText(Room + "floor_material = \"stone\"\nceiling_material = \"wood\"\nflor = 2\n" +
                    "[camera]\nzone = \"nowhere\"\nposition = [1, 2, 3]\n");
    EXPECT_FALSE(compiled.ok);
    const std::vector<std::string> errors = compiled.errors();
    // One text with four separate mistakes: the compile has to go on after each of them, and the
    // messages come in the order of the text. The exact count also guards the indexing below.
    ASSERT_EQ(errors.size(), 4u) << compiled.diagnostics.format();
    EXPECT_NE(errors[0].find("'stone'"), std::string::npos);
    EXPECT_NE(errors[1].find("'wood'"), std::string::npos);
    EXPECT_NE(errors[2].find("'flor'"), std::string::npos);
    EXPECT_NE(errors[3].find("'nowhere'"), std::string::npos);
}

// A compile whose stop flag is set (by the window, on closing) paints nothing more and fails
// with one message, however much it had still to paint.
TEST(LevelCompiler, AStoppedCompilePaintsNothingMoreAndFails) {
    // The two lines after the texture section fall into its table and make it costly to paint: 7
    // frames of 512 by 4096 with 16 octaves.
    const std::string text = basicTextures() + textureSection("slow", "noise", "[512, 4096]") +
                             "frames = 7\noctaves = 16\n" + zoneSection("hall", "[0, 0, 256, 256]") +
                             cameraSection("hall", "[128, 128]");
    Compiled out;
    // Set before the compile begins, so the result does not depend on timing. The compiler is
    // given the flag's address, so the flag must live as long as the compile does.
    const std::atomic<bool> stop{true};
    mapc::LevelCompiler compiler(out.diagnostics);
    compiler.setStop(&stop);
    EXPECT_FALSE(compiler.compileText(text, "test.toml", "", out.level));
    EXPECT_EQ(out.diagnostics.format(), "test.toml: error: the compile was stopped before its end\n");
    // Not one frame of the slow texture was painted.
    EXPECT_LE(out.level.textures.size(), 2u);
}

TEST(LevelCompiler, CompilingTwiceGivesTheSameBytes) {
    const Compiled first = compileText(Pair);
    const Compiled second = compileText(Pair);
    // Two failed compiles could also write equal bytes, so both must have succeeded before the
    // comparison means anything.
    ASSERT_TRUE(first.ok && second.ok);
    EXPECT_EQ(MapWriter().write(first.level), MapWriter().write(second.level));
}

TEST(LevelCompiler, TheExampleOfTheDocumentationCompiles) {
    std::ifstream in(QUARNEL_LEVEL_FORMAT_DOC);
    ASSERT_TRUE(in) << QUARNEL_LEVEL_FORMAT_DOC;
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const std::size_t section = text.find("## A complete example");
    ASSERT_NE(section, std::string::npos);
    const std::size_t begin = text.find("```toml\n", section);
    // The search starts behind the opening fence, whose 8 characters include the line break, or it
    // would find that fence again. If there was no opening fence, begin + 8 wraps round to 7 and
    // the result is meaningless, but the check on begin ends the test before it is used.
    const std::size_t end = text.find("```", begin + 8);
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const Compiled compiled = compileText(text.substr(begin + 8, end - begin - 8));
    EXPECT_TRUE(compiled.ok);
    // The example must bring no warning either, not just no error.
    EXPECT_EQ(compiled.diagnostics.format(), "");
    EXPECT_EQ(compiled.level.zones.size(), 2u);
}

TEST(LevelCompiler, TheToolWritesNothingWhenTheDescriptionHasErrors) {
    TempDir dir;
    const std::string good = dir.file("good.toml");
    const std::string bad = dir.file("bad.toml");
    std::ofstream(good) << Room << Camera;
    // A number where a name is expected. It stands between the room and the camera so that it is
    // read as a key of the room.
    std::ofstream(bad) << Room << "floor_material = 7\n" << Camera;
    const std::string tool = QUARNEL_MAPC;
    const std::string goodOut = dir.file("good.dat");
    const std::string badOut = dir.file("bad.dat");
    // The good text goes first: it shows that the tool runs and can write here, so the failure of
    // the second run is due to its text.
    EXPECT_EQ(std::system((tool + " " + good + " -o " + goodOut + " 2>/dev/null").c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(goodOut));
    EXPECT_NE(std::system((tool + " " + bad + " -o " + badOut + " 2>/dev/null").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(badOut));
    EXPECT_FALSE(std::filesystem::exists(badOut + ".part"));
}

} // namespace
} // namespace quarnel::test
