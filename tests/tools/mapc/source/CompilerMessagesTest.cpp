// Tests of what the compiler and the tools say: one message for one cause, in the names the
// description uses, at the place the cause was written, and command lines that say what is wrong.
#include "CompileHelpers.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace quarnel::test {
namespace {

// Two table-driven suites check the text of messages word for word. The first compiles small level
// descriptions, assembled from these shared section strings, in a temporary folder and compares
// the complete list of formatted diagnostics with the expected one; a separate test does the same
// for a picture that cannot be decoded. The second runs the command-line programs through the
// shell and compares the first line they write to standard error. The strings are initialised in
// the order they are defined, so these shared pieces must stay above the descriptions built from
// them.
const std::string Plain = basicTextures();

const std::string RoomA = zoneSection("a", "[0, 0, 256, 256]", "ceiling = 200");
const std::string CameraInA = cameraSection("a", "[64, 64]");

// The line, counted from 1, on which text first holds what.
int lineOf(const std::string& text, const std::string& what) {
    const std::size_t at = text.find(what);
    return at == std::string::npos ? 0 : 1 + int(std::count(text.begin(), text.begin() + long(at), '\n'));
}

// Builds the prefix of a formatted message. The line is searched for, so it follows changes in the
// description, but the column is counted by hand from 1: in `name = "plain"` the opening quote of
// the value is column 8.
std::string at(const std::string& text, const std::string& what, int column) {
    return "test.toml:" + std::to_string(lineOf(text, what)) + ":" + std::to_string(column) + ": ";
}

struct MessageCase {
    // Becomes the last part of the test's name, so GoogleTest needs it unique within the table and
    // made of letters, digits and underscores.
    const char* name;
    std::string text;
    std::vector<std::string> expected; // every message, in order ({dir}: the description's folder)
};

class CompilerMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(CompilerMessages, SayEachCauseOnceInTheAuthorsNames) {
    TempDir dir;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // compiler looks at the folder. The missing-picture case needs only its name, for the
    // suggestion in the message.
    std::ofstream(dir.file("stripes.png")) << "not a picture";
    const Compiled compiled = compileText(GetParam().text, dir.path().string());
    std::vector<std::string> lines;
    for (const mapc::Diagnostic& d : compiled.diagnostics.entries()) {
        lines.push_back(mapc::Diagnostics::format(d));
    }
    // The table is built before the temporary folder exists, so its path can be filled in only
    // here, in a copy because parameters are const. One {dir} per message is replaced; a second
    // would stay as it is.
    std::vector<std::string> expected = GetParam().expected;
    for (std::string& line : expected) {
        const std::size_t place = line.find("{dir}");
        if (place != std::string::npos) {
            line.replace(place, 5, dir.path().string());
        }
    }
    // Comparing whole lists makes an extra, repeated or reordered message fail too, warnings
    // included.
    EXPECT_EQ(lines, expected) << compiled.diagnostics.format();
}

// A texture block copied and not renamed: "floor" was meant, and every face naming it fails.
const std::string CopiedTexture =
    Plain + "\n[[textures]]\nname = \"plain\"\ngenerator = \"noise\"\nsize = [64, 64]\n" +
    zoneSection("a", "[0, 0, 256, 256]", "ceiling = 200", "floor_material = \"floor\"") +
    zoneSection("b", "[256, 0, 512, 256]", "ceiling = 200",
                "floor_material = \"floor\"\nceiling_material = \"floor\"") +
    CameraInA;
// Every face of the room inherits a misspelt material.
const std::string Misspelt = Plain +
                             "\n[[zones]]\nname = \"a\"\nbox = [0, 0, 256, 256]\nceiling = 200\n"
                             "material = \"plian\"\nblocks = [{ box = [10, 10, 40, 40], height = 20 }]\n" +
                             CameraInA;
// The name lacks the "i" of stripes.png, the file the test puts in the folder, so the compiler has
// a near match to suggest. The floor that uses the texture must not add a second message.
const std::string MissingPicture =
    Plain + "\n[[textures]]\nname = \"stripes\"\nfile = \"strpes.png\"\n" +
    zoneSection("a", "[0, 0, 256, 256]", "ceiling = 200", "floor_material = \"stripes\"") + CameraInA;
// The material 'stone' does exist, so this is a warning about what the window shows, not a failed
// lookup. It is expected at the opening's header, column 1, not at the window key.
const std::string WindowWithoutKey =
    Plain + RoomA + zoneSection("b", "[256, 0, 512, 256]", "ceiling = 200") +
    "\n[[materials]]\nname = \"stone\"\ntextures = [\"plain\"]\n" +
    openingSection("a", "b", "[256, 128]", 64, "bottom = 120\nheight = 64\nwindow = \"stone\"") + CameraInA;
// The opening itself is valid; the door's material is the one name that cannot be resolved. Its
// value starts at column 38 because the whole door table is written on one line.
const std::string MisspeltDoor =
    Plain + RoomA + zoneSection("b", "[256, 0, 512, 256]", "ceiling = 200") +
    openingSection("a", "b", "[256, 128]", 64,
                   "height = 128\ndoor = { type = \"single\", material = \"dor\" }") +
    CameraInA;
// Of the light's position only x = 400 is out of the box, which ends at 256; 50 lies within its
// height and depth.
const std::string LightOutside = Plain +
                                 zoneSection("a", "[0, 0, 256, 256]", "ceiling = 200",
                                             "lighting = { ambient = 0.5, directional = 0, point = 0.5 }\n"
                                             "lights = [{ position = [400, 50, 50], radius = 100 }]") +
                                 CameraInA;

INSTANTIATE_TEST_SUITE_P(
    LevelCompiler, CompilerMessages,
    ::testing::Values(
        MessageCase{
            "duplicate_texture",
            CopiedTexture,
            {at(CopiedTexture, "name = \"plain\"\ngenerator = \"noise\"\nsize = [64, 64]\n\n[[zones]]", 8) +
                 "error: a texture named 'plain' exists already (line 2); this one is left out",
             at(CopiedTexture, "floor_material = \"floor\"", 18) +
                 "error: no material or texture named 'floor' (is it the texture at line " +
                 std::to_string(
                     lineOf(CopiedTexture,
                            "name = \"plain\"\ngenerator = \"noise\"\nsize = [64, 64]\n\n[[zones]]") -
                     1) +
                 ", left out for reusing the name 'plain'?)"}},
        MessageCase{
            "misspelt_material",
            Misspelt,
            {at(Misspelt, "material = \"plian\"", 12) + "error: no material or texture named 'plian'"}},
        MessageCase{"missing_picture",
                    MissingPicture,
                    {at(MissingPicture, "file = \"strpes.png\"", 8) +
                     "error: cannot open 'strpes.png' ({dir}/strpes.png): No such file or directory; did you "
                     "mean 'stripes.png'?"}},
        MessageCase{"window_without_key",
                    WindowWithoutKey,
                    {at(WindowWithoutKey, "[[openings]]", 1) +
                     "warning: the window shows material 'stone', which has no colour key: it hides the zone "
                     "behind it"}},
        MessageCase{
            "misspelt_door",
            MisspeltDoor,
            {at(MisspeltDoor, "material = \"dor\"", 38) + "error: no material or texture named 'dor'"}},
        MessageCase{"light_outside",
                    LightOutside,
                    {at(LightOutside, "{ position = [400", 11) +
                     "warning: light at (400, 50, 50) lies outside zone 'a', the only zone it lights"}},
        MessageCase{"zone_id_twice",
                    Plain + zoneSection("a", "[0, 0, 256, 256]", "id = 3\nceiling = 200") +
                        zoneSection("b", "[256, 0, 512, 256]", "id = 3\nceiling = 200") + CameraInA,
                    {"test.toml:27:1: error: zone 'b' has id 3, which zone 'a' has already"}},
        MessageCase{
            "invalid_utf8",
            "[[zones]]\nname = \"h\xc3\xa4ll\xff\"\n",
            {"test.toml:2:13: error: byte 0xFF is not valid UTF-8; the description must be UTF-8 text"}}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

// The broken picture is reached twice, directly as a floor and through the material 'striped' on
// the walls of another zone. Both uses must fall under one message, placed at the file key of the
// texture.
TEST(LevelCompiler, APictureThatCannotBeReadGivesOneMessage) {
    TempDir dir;
    std::ofstream(dir.file("stripes.png")) << "not a picture";
    const std::string text =
        Plain + "\n[[textures]]\nname = \"stripes\"\nfile = \"stripes.png\"\n" +
        zoneSection("a", "[0, 0, 256, 256]", "ceiling = 200", "floor_material = \"stripes\"") +
        "\n[[materials]]\nname = \"striped\"\ntextures = [\"stripes\"]\n" +
        zoneSection("b", "[256, 0, 512, 256]", "ceiling = 200", "wall_material = \"striped\"") + CameraInA;
    const Compiled compiled = compileText(text, dir.path().string());
    ASSERT_EQ(compiled.diagnostics.entries().size(), 1u) << compiled.diagnostics.format();
    EXPECT_EQ(compiled.diagnostics.entries()[0].place.line, lineOf(text, "file = \"stripes.png\""));
}

// The first line a program writes to standard error.
std::string firstErrorLine(const std::string& command) {
    // The order of the redirections matters: standard error is first pointed at the pipe, then
    // standard output alone is discarded. The other way round both would go to /dev/null and
    // nothing could be read.
    std::FILE* pipe = ::popen((command + " 2>&1 >/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        return "";
    }
    char line[512] = {};
    // At most 511 characters are taken, so an expected line must be shorter. The exit status is
    // dropped; these tests judge the text alone.
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    std::string text = read ? line : "";
    // A last line without a line break is kept whole.
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

struct CommandCase {
    const char* name;
    // The shell runs this as written, so spaces separate arguments.
    std::string command;
    std::string expected; // the first line on standard error
};

class CommandLines : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLines, SayWhatIsWrongBeforeTheUsage) {
    EXPECT_EQ(firstErrorLine(GetParam().command), GetParam().expected);
}

// A std::string rather than the bare literal, so that the table can join arguments to it with +.
const std::string Mapc = QUARNEL_MAPC;

// The level and output names in the argument errors are mere words, since the complaint must be
// about the command line. The unwritable case instead names a real example level, so that
// compiling succeeds and writing is what fails.
INSTANTIATE_TEST_SUITE_P(
    Tools, CommandLines,
    ::testing::Values(
        CommandCase{"mapc_without_output", Mapc + " level.toml",
                    "quarnel-mapc: no output file was given: add -o Map.dat"},
        CommandCase{"mapc_unknown_option", Mapc + " --fast level.toml -o x.dat",
                    "quarnel-mapc: unknown option '--fast'"},
        CommandCase{"mapc_o_without_name", Mapc + " level.toml -o",
                    "quarnel-mapc: -o needs the name of the file to write"},
        CommandCase{"mapc_without_input", Mapc + " -o x.dat",
                    "quarnel-mapc: no level description to compile was given"},
        CommandCase{
            "mapc_unwritable_output", Mapc + " " + QUARNEL_LEVEL_EXAMPLE + " -o /nonexistent-folder/my.dat",
            "/nonexistent-folder/my.dat: error: cannot write the level file: No such file or directory"},
        CommandCase{"quarnel_frames_not_a_number",
                    std::string(QUARNEL_PROGRAM) + " --headless --frames abc x.dat",
                    "quarnel: --frames: 'abc' is not a number; give a whole number from 1 to 100000000"},
        CommandCase{"mapinfo_without_level", QUARNEL_MAPINFO, "quarnel-mapinfo: no level file was given"},
        CommandCase{"mapinfo_two_levels", std::string(QUARNEL_MAPINFO) + " a.dat b.dat",
                    "quarnel-mapinfo: unexpected argument 'b.dat'"}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace quarnel::test
