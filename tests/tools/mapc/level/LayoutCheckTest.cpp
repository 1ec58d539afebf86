// Tests of the layout checks: mistakes in where rooms and fixtures lie, each a small level that
// compiles without a word unless the check finds it, and the outside walls an open room gets.
#include "CompileHelpers.h"

#include "mapc/level/LayoutChecker.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace quarnel::test {
namespace {

// Stands in front of every text compiled here, so its length is part of each line number the table
// expects: one line more in basicTextures() would shift them all by one.
const std::string Textures = basicTextures();

// Room a (lines 20 to 24 once Textures is in front) with the camera in it.
const std::string RoomA = zoneSection("a", "[0, 0, 256, 256]", "ceiling = 200");
// Also fixes room a as the place from which the unreachable case judges whether a zone can be
// seen.
const std::string CameraInA = cameraSection("a", "[64, 64]");

struct LayoutCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::string text;
    std::string expected; // the whole first diagnostic line
    // False for a warning, which must leave the compile successful; true for an error, which must
    // fail it.
    bool isError;
};

class LayoutMistakes : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutMistakes, AreReportedAtWhatIsWrong) {
    const Compiled compiled = compileText(Textures + GetParam().text);
    ASSERT_FALSE(compiled.diagnostics.entries().empty()) << "no message for " << GetParam().name;
    // Only the first message is compared, so a case may bring others after it; the whole list is
    // printed when the comparison fails.
    const mapc::Diagnostic& first = compiled.diagnostics.entries()[0];
    EXPECT_EQ(first.isError, GetParam().isError);
    EXPECT_EQ(compiled.ok, !GetParam().isError);
    EXPECT_EQ(mapc::Diagnostics::format(first), GetParam().expected) << compiled.diagnostics.format();
}

// Lies in the middle of the wall x = 256 that rooms a and b share. It makes b reachable, so that c
// is the one room left to report.
const std::string Joined = openingSection("a", "b", "[256, 128]", 64, "height = 128");

INSTANTIATE_TEST_SUITE_P(
    LevelCompiler, LayoutMistakes,
    ::testing::Values(
        LayoutCase{"overlapping_rooms",
                   RoomA + zoneSection("b", "[128, 0, 512, 256]", "ceiling = 200") + CameraInA,
                   "test.toml:26:1: warning: zone 'b' overlaps zone 'a' (line 20) by 32768 square units; "
                   "rooms may share a wall, not space",
                   false},
        LayoutCase{"unreachable_room",
                   RoomA + zoneSection("b", "[256, 0, 512, 256]", "ceiling = 200") +
                       zoneSection("c", "[0, 1000, 256, 1256]", "ceiling = 200") + Joined + CameraInA,
                   "test.toml:32:1: warning: zone 'c' cannot be reached from the camera's zone 'a': no "
                   "opening or portal leads into it, so it is never seen",
                   false},
        LayoutCase{
            "stairs_partly_outside",
            zoneSection("a", "[0, 0, 256, 256]", "ceiling = 200",
                        "stairs = [{ box = [200, 0, 300, 64], towards = \"+x\", steps = 2, rise = 32 }]") +
                CameraInA,
            "test.toml:25:11: error: the stairs reach outside zone 'a' at (300, 0)", true},
        LayoutCase{
            "stairs_wholly_outside",
            zoneSection("a", "[0, 0, 256, 256]", "ceiling = 200",
                        "[[zones.stairs]]\nbox = [400, 0, 500, 64]\ntowards = \"-z\"\nsteps = 3\nrise = 48") +
                CameraInA,
            "test.toml:25:1: error: the stairs reach outside zone 'a' at (400, 0)", true},
        LayoutCase{
            "stairs_through_the_ceiling",
            zoneSection("a", "[0, 0, 256, 256]", "ceiling = 200",
                        "stairs = [{ box = [100, 0, 200, 64], towards = \"+x\", steps = 4, rise = 240 }]") +
                CameraInA,
            "test.toml:25:11: error: the stairs rise to 240, through the ceiling (200) of zone 'a'", true},
        LayoutCase{
            "particles_outside",
            zoneSection("a", "[0, 0, 256, 256]", "ceiling = 200",
                        "[[sprites]]\nname = \"spark\"\ngenerator = \"spark\"\nsize = [8, 8]\n"
                        "[[zones.particles]]\nkind = 3\nposition = [300, 40, 100]\nsprites = [\"spark\"]") +
                CameraInA,
            "test.toml:29:1: warning: particle system at (300, 40, 100) lies outside zone 'a', the "
            "only zone that draws it",
            false}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(LayoutChecker, RoomsThatShareOnlyAWallOrACornerDoNotOverlap) {
    // The exact comparisons with zero matter: rooms that merely touch must not leave a sliver of
    // area from rounding. The triangle at the end has legs of 10, so its area is 10 * 10 / 2 = 50.
    const std::vector<mapc::V2> a = {{0, 0}, {256, 0}, {256, 256}, {0, 256}};
    EXPECT_EQ(mapc::LayoutChecker::sharedArea(a, {{256, 0}, {512, 0}, {512, 256}, {256, 256}}), 0.0);
    EXPECT_EQ(mapc::LayoutChecker::sharedArea(a, {{256, 256}, {512, 256}, {512, 512}, {256, 512}}), 0.0);
    EXPECT_DOUBLE_EQ(mapc::LayoutChecker::sharedArea(a, {{128, 128}, {384, 128}, {384, 384}, {128, 384}}),
                     128.0 * 128.0);
    // One inside the other: the smaller one's whole area.
    EXPECT_DOUBLE_EQ(mapc::LayoutChecker::sharedArea(a, {{10, 10}, {20, 10}, {20, 20}}), 50.0);
}

TEST(LayoutChecker, RoomsAboveEachOtherDoNotOverlap) {
    const Compiled compiled = compileText(
        Textures + RoomA + zoneSection("b", "[0, 0, 256, 256]", "floor = 200\nceiling = 400") + CameraInA);
    // Room b has the same outline as a but begins at height 200, where a ends. No opening leads
    // into b, so other warnings may come; the loop therefore looks for the word "overlaps" instead
    // of asking for an empty list.
    ASSERT_TRUE(compiled.ok) << compiled.diagnostics.format();
    for (const mapc::Diagnostic& d : compiled.diagnostics.entries()) {
        EXPECT_EQ(d.message.find("overlaps"), std::string::npos) << d.message;
    }
}

// An open yard 256 high beside a hall 384 high and narrower than the yard, joined by a doorway.
std::string yardAndHall(int hallCeiling) {
    // The yard comes first and so is zones[0] in the tests. The hall spans z from -256 to 256
    // against the yard's -512 to 512, which leaves yard wall on both sides of it. Only hallCeiling
    // varies: above 256 the hall rises over the yard's walls.
    return Textures +
           zoneSection("yard", "[-512, -512, 0, 512]", "ceiling = 256\nopen = true", "sky = true") +
           zoneSection("hall", "[0, -256, 768, 256]", "ceiling = " + std::to_string(hallCeiling),
                       "sky = true") +
           skySection() + openingSection("yard", "hall", "[0, 0]", 256, "height = 192") +
           cameraSection("yard", "[-300, 0]");
}

// Whether a tile of zone z covers the point p and is seen from the side `from` lies on.
bool covered(const ZoneRecord& zone, const mapc::V3& p, const mapc::V3& from) {
    for (const TileRecord& tile : zone.tiles) {
        // A tile counts only if p lies in its plane and `from` on its negative side, the side it
        // is seen from.
        if (std::fabs(sideOf(tile, p)) > 1e-6 || sideOf(tile, from) >= 0.0) {
            continue;
        }
        // The box around the vertices stands for the tile itself, which is exact for upright
        // rectangles along the axes like those of these rooms. A wall is flat along one axis, so
        // the tolerance below is needed there.
        double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300, minZ = 1e300, maxZ = -1e300;
        for (const VertexRecord& v : tile.vertices) {
            minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
            minZ = std::min(minZ, v.z), maxZ = std::max(maxZ, v.z);
        }
        if (p.x >= minX - 1e-6 && p.x <= maxX + 1e-6 && p.y >= minY - 1e-6 && p.y <= maxY + 1e-6 &&
            p.z >= minZ - 1e-6 && p.z <= maxZ + 1e-6) {
            return true;
        }
    }
    return false;
}

TEST(LevelCompiler, AnOpenRoomShowsTheOutsideOfATallerRoomBesideIt) {
    const Compiled compiled = compileText(yardAndHall(384));
    ASSERT_TRUE(compiled.ok) << compiled.diagnostics.format();
    EXPECT_EQ(compiled.diagnostics.format(), "");
    const ZoneRecord& yard = compiled.level.zones[0];
    const mapc::V3 eye{-300, 112, 0};
    // Above the yard's wall tops the hall's wall facing the yard, along all of it, hides the hall;
    // so do the outsides of its side walls, which the yard sees past its own corners.
    for (double z : {-250.0, -128.0, 0.0, 250.0}) {
        for (double y : {260.0, 320.0, 380.0}) {
            EXPECT_TRUE(covered(yard, {0, y, z}, eye)) << "shared wall at y " << y << ", z " << z;
        }
    }
    // The side walls run away from the yard, so they show only to an eye further out in z than
    // they are: 500 is beyond the wall at 256 and still inside the yard, which ends at 512.
    for (double x : {10.0, 400.0, 760.0}) {
        EXPECT_TRUE(covered(yard, {x, 300, 256}, {-300, 112, 500})) << "north wall at x " << x;
        EXPECT_TRUE(covered(yard, {x, 300, -256}, {-300, 112, -500})) << "south wall at x " << x;
    }
    // Beside the hall nothing rises above the yard's walls.
    EXPECT_FALSE(covered(yard, {0, 300, 400}, eye));
    for (const TileRecord& tile : yard.tiles) {
        for (const VertexRecord& v : tile.vertices) {
            EXPECT_LE(v.y, 384.0);
        }
        // A tile centred above the yard's own ceiling can only be one of the added outsides. It
        // must be a wall (kind 2), belong to the yard and not the hall, and stay within its
        // texture like any other tile.
        if (centreOf(tile).y > 256.0) {
            EXPECT_EQ(tile.kind, 2);
            EXPECT_EQ(tile.zoneId, yard.id);
            expectWithinTexture(compiled.level, tile);
        }
    }
}

TEST(LevelCompiler, AnOpenRoomBesideOneNoTallerGetsNoOutsideWalls) {
    const Compiled compiled = compileText(yardAndHall(256));
    ASSERT_TRUE(compiled.ok) << compiled.diagnostics.format();
    for (const TileRecord& tile : compiled.level.zones[0].tiles) {
        for (const VertexRecord& v : tile.vertices) {
            // Equal heights are the limit case: a hall of exactly 256 must add nothing above the
            // yard's walls.
            EXPECT_LE(v.y, 256.0);
        }
    }
}

TEST(LevelCompiler, WerrorMakesTheToolFailOnWarnings) {
    TempDir dir;
    const std::string source = dir.file("overlap.toml");
    // The stream is a temporary, so the file is closed and complete at the end of this statement,
    // before the tool reads it.
    std::ofstream(source) << Textures << RoomA << zoneSection("b", "[128, 0, 512, 256]", "ceiling = 200")
                          << CameraInA;
    const std::string tool = QUARNEL_MAPC;
    const std::string out = dir.file("overlap.dat");
    EXPECT_EQ(std::system((tool + " " + source + " -o " + out + " 2>/dev/null").c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(out));
    // Without this the file of the first run would still be there, and the last check could not
    // tell whether the second run wrote one.
    std::filesystem::remove(out);
    EXPECT_NE(std::system((tool + " --Werror " + source + " -o " + out + " 2>/dev/null").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(out));
}

} // namespace
} // namespace quarnel::test
