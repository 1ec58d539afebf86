// Sources that compiled, or failed with misleading messages, although the level would draw
// rubbish: each mistake gives exactly the messages below, at the place where it was written, and
// nothing that only follows from it.
#include "CompileHelpers.h"

#include <gtest/gtest.h>

namespace quarnel::test {
namespace {

// Lines 1 to 13: a texture, material 0 and a wall material. Cases add from line 14 on.
const std::string Head = R"([[textures]]
name = "plain"
generator = "noise"
size = [64, 64]

[[materials]]
name = "nothing"
textures = ["plain"]

[[materials]]
name = "wall"
textures = ["plain"]
)";

// Six 512-wide faces for the levels with sky zones (lines of their own at the end).
const std::string Sky = R"(
[[textures]]
name = "faces"
generator = "solid"
size = [512, 512]
frames = 6

[sky]
texture = "faces"
)";

// Lines 14 to 24: two rooms side by side, sharing the wall x = 256; cases add from line 25 on.
const std::string TwoRooms = R"(
[[zones]]
name = "a"
box = [0, 0, 256, 256]
ceiling = 192
material = "wall"

[[zones]]
name = "b"
box = [256, 0, 512, 256]
ceiling = 192
material = "wall"
)";

const std::string Camera = R"(
[camera]
zone = "a"
position = [128, 128]
eye_height = 64
)";

// The two rooms joined at [256, 128] by an opening of width x height holding door, which stands on
// line 31 from column 8 on.
std::string withDoor(int width, int height, const std::string& door) {
    return Head + TwoRooms + "\n[[openings]]\nzones = [\"a\", \"b\"]\nat = [256, 128]\nwidth = " +
           std::to_string(width) + "\nheight = " + std::to_string(height) + "\ndoor = " + door + "\n" + Camera;
}

// The warning for a door leaf (what ... is W x H) of the 64 x 64 picture "plain", at withDoor's door.
std::string pictureCut(const std::string& leaf) {
    return "test.toml:31:8: warning: " + leaf +
           " and its picture 64 x 64: the picture is laid one texel per unit from the top left corner, so "
           "it is cut at the right or the bottom; make each leaf a whole number of pictures wide and high "
           "(a sliding door's and a gate's leaves are half the opening wide), or give it a picture of its "
           "size\n";
}

struct MistakeCase {
    const char* name;
    std::string text;
    std::string messages; // every message, as the compiler prints them
};

void PrintTo(const MistakeCase& c, std::ostream* os) {
    *os << c.name;
}

class AuthoringMistakes : public ::testing::TestWithParam<MistakeCase> {};

TEST_P(AuthoringMistakes, GiveOnlyTheirOwnMessageAtTheirPlace) {
    const Compiled compiled = compileText(GetParam().text);
    EXPECT_EQ(compiled.diagnostics.format(), GetParam().messages);
    EXPECT_EQ(compiled.ok, compiled.diagnostics.getErrorCount() == 0);
}

INSTANTIATE_TEST_SUITE_P(
    LevelCompiler, AuthoringMistakes,
    ::testing::Values(
        MistakeCase{
            "open_zone_without_sky", Head + R"(
[[zones]]
name = "yard"
box = [0, 0, 256, 256]
ceiling = 128
open = true
material = "wall"

[camera]
zone = "yard"
position = [128, 128]
eye_height = 64
)" + Sky,
            "test.toml:14:1: error: zone 'yard' is open (no ceiling) but has no sky = true: nothing "
            "would draw the sky above its walls, and old frames would show there; give it sky = true\n"},
        MistakeCase{
            "portal_into_an_open_zone", Head + R"(
[[zones]]
name = "yard"
sky = true
box = [0, 0, 256, 256]
ceiling = 128
open = true
material = "wall"

[[zones]]
name = "hut"
box = [256, 0, 512, 256]
ceiling = 128
material = "wall"

[[openings]]
zones = ["yard", "hut"]
at = [256, 128]
width = 64
height = 100

[camera]
zone = "hut"
position = [384, 128]
eye_height = 64
)" + Sky,
            "test.toml:28:1: error: zone 'hut' looks through this portal into the open zone 'yard' but "
            "has no sky = true: seen from it, nothing would draw the sky above the open zone's walls; "
            "give zone 'hut' sky = true\n"},
        MistakeCase{
            "sky_zone_without_a_sky", Head + R"(
[[zones]]
name = "yard"
sky = true
box = [0, 0, 256, 256]
ceiling = 128
open = true
material = "wall"

[camera]
zone = "yard"
position = [128, 128]
eye_height = 64
)",
            "test.toml:14:1: error: zone 'yard' shows the sky (sky = true), but the level has no [sky] "
            "to draw it with: add [sky] with texture = a six-frame texture, or materials = six "
            "materials\n"},
        MistakeCase{"eye_above_the_ceiling", Head + R"(
[[zones]]
name = "room"
box = [0, 0, 256, 256]
ceiling = 192
material = "wall"

[camera]
zone = "room"
position = [128, 128]
eye_height = 250
)",
                    "test.toml:20:1: error: the eye at height 250 (eye_height 250 above the floor at 0) lies "
                    "above the ceiling (192) of zone 'room'\n"},
        MistakeCase{"misspelt_key", Head + TwoRooms + R"(
[[openings]]
zones = ["a", "b"]
at = [256, 128]
width = 64
heigth = 176
)" + Camera,
                    "test.toml:30:1: error: unknown key 'heigth' in opening; did you mean 'height'?\n"},
        MistakeCase{"misspelt_key_far_from_any", Head + R"(
[[zones]]
name = "room"
box = [0, 0, 256, 256]
ceiling = 192
material = "wall"
colour = 3

[camera]
zone = "room"
position = [128, 128]
eye_height = 64
)",
                    "test.toml:19:1: error: unknown key 'colour' in zone 'room'\n"},
        MistakeCase{"non_convex_polygon", Head + R"(
[[zones]]
name = "c1"
box = [0, 0, 256, 256]
ceiling = 192
material = "wall"

[[zones]]
name = "c2"
polygon = [[256, 0], [512, 0], [300, 100], [512, 256], [256, 256]]
ceiling = 192
material = "wall"
decals = [{ at = [400, 0], width = 32, height = 32, material = "wall" }]

[[openings]]
zones = ["c1", "c2"]
at = [256, 128]
width = 64
height = 100

[camera]
zone = "c1"
position = [128, 128]
eye_height = 64
)",
                    "test.toml:22:11: error: polygon is not convex at corner (300, 100); split the room into "
                    "convex zones joined by openings\n"},
        MistakeCase{
            "unclosed_string", Head + R"(
[[zones]]
name = "room
box = [0, 0, 256, 256]
)",
            "test.toml:15:8: error: this string is not closed: it runs to the end of its line without "
            "its closing \"\n"},
        MistakeCase{"rotation_of_a_box_block", Head + R"(
[[zones]]
name = "room"
box = [0, 0, 256, 256]
ceiling = 192
material = "wall"
blocks = [{ box = [64, 64, 96, 96], rotation = 45, height = 32 }]

[camera]
zone = "room"
position = [200, 200]
eye_height = 64
)",
                    "test.toml:19:48: error: rotation turns a round block (center, radius, sides) about its "
                    "centre; give a turned box as a polygon of its corners\n"},
        MistakeCase{"rotation_of_a_round_block", Head + R"(
[[zones]]
name = "room"
box = [0, 0, 256, 256]
ceiling = 192
material = "wall"
blocks = [{ center = [96, 96], radius = 20, sides = 6, rotation = 30, height = 32 }]

[camera]
zone = "room"
position = [200, 200]
eye_height = 64
)",
                    ""},
        MistakeCase{
            "window_wider_than_its_picture", Head + TwoRooms + R"(
[[textures]]
name = "lattice"
generator = "window"
size = [64, 64]
color_key = 0

[[openings]]
zones = ["a", "b"]
at = [256, 100]
width = 80
bottom = 100
height = 64
window = "lattice"

[camera]
zone = "a"
position = [128, 128]
eye_height = 64
)",
            "test.toml:32:1: warning: the window is 80 x 64 and its picture 64 x 64: the picture is "
            "laid one texel per unit from the top left corner, so it is cut at the right or the bottom; "
            "make the opening a whole number of pictures wide and high, or give it a picture of its "
            "size\n"},
        // A sliding door's leaves are half the opening: 96 wide of a 64-wide picture.
        MistakeCase{"door_leaves_wider_than_their_picture",
                    withDoor(192, 128, R"({ type = "sliding", material = "plain" })"),
                    pictureCut("each of the door's leaves is 96 x 128")},
        // A gate of 192 x 100 (three grilles wide, not a whole one high) whose leaves are 96 wide.
        MistakeCase{"gate_leaves_wider_than_their_picture",
                    withDoor(192, 100, R"({ type = "gate", material = "plain", leaves = "wall" })"),
                    pictureCut("the gate is 192 x 100") + pictureCut("each of the gate's leaves is 96 x 100")},
        MistakeCase{"single_door_of_its_picture_size",
                    withDoor(64, 128, R"({ type = "single", material = "plain", towards = "+z" })"), ""},
        MistakeCase{"sliding_door_of_whole_pictures",
                    withDoor(128, 128, R"({ type = "sliding", material = "plain" })"), ""},
        MistakeCase{"gate_of_whole_pictures",
                    withDoor(128, 64, R"({ type = "gate", material = "plain", leaves = "wall" })"), ""}),
    [](const ::testing::TestParamInfo<MistakeCase>& info) { return std::string(info.param.name); });

// A window that is a whole number of pictures shows them whole wherever it stands on the wall: its
// portals' texture starts at their top left corner, not on the world's grid.
TEST(LevelCompiler, AWindowOffTheTextureGridShowsWholePictures) {
    for (const char* at : {"[256, 128]", "[256, 100]", "[256, 77]"}) {
        SCOPED_TRACE(at);
        const Compiled compiled = compileText(
            basicTextures() + textureSection("lattice", "window", "[64, 64]") + "color_key = 0\n" +
            zoneSection("a", "[0, 0, 256, 256]") + zoneSection("b", "[256, 0, 512, 256]") +
            openingSection("a", "b", at, 128, "bottom = 100\nheight = 64\nwindow = \"lattice\"") +
            cameraSection("a", "[128, 128]"));
        ASSERT_TRUE(compiled.ok) << compiled.diagnostics.format();
        EXPECT_EQ(compiled.diagnostics.getWarningCount(), 0) << compiled.diagnostics.format();
        int portals = 0;
        for (const TileRecord& tile : compiled.level.zones[0].tiles) {
            if (tile.kind != 3) {
                continue;
            }
            ++portals;
            // Each piece covers one whole picture: u and v run from 0 to 1 exactly.
            double minU = 1e300, maxU = -1e300, minV = 1e300, maxV = -1e300;
            for (const VertexRecord& v : tile.vertices) {
                minU = std::min(minU, v.u), maxU = std::max(maxU, v.u);
                minV = std::min(minV, v.v), maxV = std::max(maxV, v.v);
            }
            EXPECT_NEAR(minU, 0.0, 1e-9);
            EXPECT_NEAR(maxU, 1.0, 1e-9);
            EXPECT_NEAR(minV, 0.0, 1e-9);
            EXPECT_NEAR(maxV, 1.0, 1e-9);
        }
        EXPECT_EQ(portals, 2);
    }
}

} // namespace
} // namespace quarnel::test
