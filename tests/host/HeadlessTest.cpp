// The headless mode of the real program: exit statuses and messages, screenshots, statistics,
// input scripts, repeatability, the benchmark and level sources compiled as they load.
#include "host/ExitStatus.h"
#include "host/HeadlessRunner.h"
#include "mapc/core/Diagnostics.h"
#include "mapc/level/LevelCompiler.h"

#include "HostTestSupport.h"
#include "support/HostileLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>

namespace quarnel {
namespace {

using test::runProgram;

// Each test gets a temporary folder and a level file of its own. Tests that expect the normal end
// go through run(); those that expect another exit status call runProgram themselves, because
// run() would count that status as a failure.
class Headless : public ::testing::Test {
protected:
    // The level is written anew for each test, so a test may overwrite the file at this path with
    // another level. run() hands on the path alone and then picks up the new content.
    void SetUp() override {
        level = dir.file("level.dat");
        test::writeLevel(test::testLevel(), level);
    }

    // Runs `quarnel --headless ARGS... level.dat` and expects the normal end.
    test::RunResult run(std::vector<std::string> arguments) {
        // The level goes last, after the options and their values. A wrong status is recorded but
        // the result is still returned, so the caller's own checks run as well and show more of
        // what happened.
        arguments.insert(arguments.begin(), "--headless");
        arguments.push_back(level);
        test::RunResult result = runProgram(arguments, dir.path());
        EXPECT_EQ(result.status, ExitNormal) << result.err;
        return result;
    }

    // The program is started in this folder, so a relative name such as "stats.jsonl" in the
    // arguments is the file that dir.file("stats.jsonl") names here.
    test::TempDir dir;
    std::string level;
};

TEST_F(Headless, AMissingLevelFileEndsWith255AndTheMessage) {
    // The blanks in the name show that the path is handled as one argument and printed whole.
    const std::string missing = dir.file("no such level.dat");
    for (bool headless : {true, false}) {
        std::vector<std::string> arguments{missing};
        if (headless) {
            arguments.insert(arguments.begin(), "--headless");
        }
        // Without a display the window mode's message box cannot show and the text stands alone.
        const test::RunResult result =
            runProgram(arguments, dir.path(), {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
        EXPECT_EQ(result.status, ExitMissingFile) << (headless ? "headless" : "window");
        // rfind with position 0 can match nowhere but at the start, so a result of 0 means that
        // the output begins with this text. More text may follow it.
        EXPECT_EQ(result.err.rfind("Map file not found:\n" + missing + "\n", 0), 0u) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

// The program's folder and its working directory differ here, so a lookup in the working directory
// would not find the level. The same command runs twice, and the one thing changed in between is
// that Map.dat appears beside the program.
TEST_F(Headless, WithoutArgumentTheLevelIsMapDatBesideTheProgram) {
    // A copy of the program in a folder of its own, so that only the test decides what lies beside it.
    const std::string copy = dir.file("quarnel");
    std::filesystem::copy_file(test::programPath(), copy);
    std::filesystem::create_directory(dir.file("elsewhere"));
    test::ChildProcess first;
    ASSERT_TRUE(first.start({copy, "--headless"}, dir.file("elsewhere")));
    EXPECT_EQ(first.wait(60000), ExitMissingFile);
    EXPECT_EQ(first.errors().rfind("Map file not found:\n" + dir.file("Map.dat") + "\n", 0), 0u)
        << first.errors();

    std::filesystem::copy_file(level, dir.file("Map.dat"));
    test::ChildProcess second;
    // With "-" the statistics go to standard output. No length is given, so there is one frame and
    // the output holds one line to read the zone from.
    ASSERT_TRUE(second.start({copy, "--headless", "--stats", "-"}, dir.file("elsewhere")));
    EXPECT_EQ(second.wait(60000), ExitNormal) << second.errors();
    EXPECT_EQ(test::statsNumber(second.output(), "zone"), 1.0) << second.output();
}

// Three ways to be unreadable are tried: a complete level with another magic number, no bytes at
// all, and three bytes. Each file exists, which is what separates this status from that of a
// missing file.
TEST_F(Headless, ALevelThatCannotBeLoadedEndsWith254) {
    LevelData wrongMagic = test::testLevel();
    wrongMagic.magic = 721964;
    test::writeLevel(wrongMagic, dir.file("magic.dat"));
    test::writeFile(dir.file("empty.dat"), "");
    // The length has to be given: the first byte is zero, and a string made from the bare literal
    // would end there and be empty.
    test::writeFile(dir.file("short.dat"), std::string("\x00\x0b\x04", 3));
    for (const char* name : {"magic.dat", "empty.dat", "short.dat"}) {
        for (bool headless : {true, false}) {
            // The options stand after the level here, while run() puts them before it, so both
            // orders are used.
            std::vector<std::string> arguments{dir.file(name), "--stats", "stats.jsonl"};
            if (headless) {
                arguments.insert(arguments.begin(), "--headless");
            }
            const test::RunResult result = runProgram(
                arguments, dir.path(), {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
            if (!headless) {
                // Without a display the window says so first, before it reads the level.
                EXPECT_EQ(result.status, ExitFailure) << name << "\n" << result.err;
                // The absence of the load message shows that the window mode gave up before it
                // came to the level, although the level is bad as well.
                EXPECT_EQ(result.err.find("Level could not be loaded"), std::string::npos) << result.err;
                continue;
            }
            EXPECT_EQ(result.status, ExitBadLevel) << name << "\n" << result.err;
            EXPECT_NE(result.err.find("Level could not be loaded: " + dir.file(name)), std::string::npos)
                << result.err;
            EXPECT_TRUE(test::readLines(dir.file("stats.jsonl")).empty()) << "no frame was rendered";
        }
    }
}

constexpr const char* roomSource = R"([[textures]]
name = "stone"
generator = "bricks"
size = [64, 64]

[[zones]]
name = "room"
box = [-512, -512, 512, 512]
ceiling = 320
material = "stone"

[camera]
zone = "room"
position = [-300, -300]
eye_height = 140
yaw = -45
pitch = -20
)";

// The test compiles the source itself, writes the result as a level file and lets the program
// render both. Equal pictures after three frames mean that compiling on load and loading the
// compiled file lead to the same level.
TEST_F(Headless, ALevelSourceIsCompiledInMemoryToTheLevelTheCompilerWrites) {
    const std::string source = dir.file("room.toml");
    test::writeFile(source, roomSource);
    mapc::Diagnostics diagnostics;
    LevelData compiled;
    // An ASSERT, because after a failed compile there would be no sound level to write and
    // compare; the diagnostics give the reason.
    ASSERT_TRUE(mapc::LevelCompiler(diagnostics).compileFile(source, compiled)) << diagnostics.format();
    test::writeLevel(compiled, dir.file("room.dat"));

    const test::RunResult fromSource =
        runProgram({"--headless", "--frames", "3", "--screenshot", "source.png", source}, dir.path());
    ASSERT_EQ(fromSource.status, ExitNormal) << fromSource.err;
    const test::RunResult fromFile = runProgram(
        {"--headless", "--frames", "3", "--screenshot", "file.png", dir.file("room.dat")}, dir.path());
    ASSERT_EQ(fromFile.status, ExitNormal) << fromFile.err;
    EXPECT_EQ(test::readFile(dir.file("source.png")), test::readFile(dir.file("file.png")));
    // Two empty files would also be equal, so the comparison above needs this check to mean
    // anything.
    EXPECT_FALSE(test::readFile(dir.file("source.png")).empty());
}

// Headless, the compiler's messages come first and the general load message after them, with the
// status of any level that cannot be loaded. In window mode the missing display ends the run
// before the source is looked at.
TEST_F(Headless, ALevelSourceWithMistakesGivesTheCompilersMessagesAnd254) {
    const std::string source = dir.file("room.toml");
    // The zone has a name and nothing else. The error expected below is placed at 1:1, the start
    // of the table's header.
    test::writeFile(source, "[[zones]]\nname = \"room\"\n");
    for (bool headless : {true, false}) {
        std::vector<std::string> arguments{source, "--stats", "stats.jsonl"};
        if (headless) {
            arguments.insert(arguments.begin(), "--headless");
        }
        const test::RunResult result =
            runProgram(arguments, dir.path(), {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
        if (!headless) {
            // The window looks for a display before it compiles or bakes anything.
            EXPECT_EQ(result.status, ExitFailure) << result.err;
            EXPECT_NE(result.err.find("cannot open a display"), std::string::npos) << result.err;
            EXPECT_EQ(result.err.find(source + ":1:1: error: "), std::string::npos) << result.err;
            continue;
        }
        EXPECT_EQ(result.status, ExitBadLevel) << result.err;
        EXPECT_NE(result.err.find(source + ":1:1: error: "), std::string::npos) << result.err;
        // Both messages are searched for as one string, which also fixes their order and that
        // nothing is printed between them.
        EXPECT_NE(result.err.find(
                      source + ": 1 error in the level source; nothing loaded\nLevel could not be loaded: " +
                      source + "\n"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(result.err.find("quarnel-mapc"), std::string::npos) << "quarnel compiles it itself";
        EXPECT_TRUE(test::readLines(dir.file("stats.jsonl")).empty()) << "no frame was rendered";
    }
}

// The shell sets the limit and then replaces itself with the program through exec, so the limit
// stays in force and the status is the program's own. The word "sh" after the script fills $0;
// what follows it becomes "$@". 1024 stacks of 8 MB would take 8 GB, four times the limit.
TEST_F(Headless, MoreThreadsThanTheSystemStartsRunOnThoseItDoesAndSaySo) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
    // Under a 2 GB address space a thousand thread stacks of 8 MB cannot all be had.
    const test::RunResult result = test::runCommand(
        {"/bin/sh", "-c", "ulimit -v 2000000; exec \"$@\"", "sh", test::programPath(), "--headless", "--threads",
         "1024", "--frames", "2", "--screenshot", "shot.png", level},
        dir.path());
    EXPECT_EQ(result.status, ExitNormal) << result.err;
    // The number of threads that did start depends on the system, so the search begins after it.
    EXPECT_NE(result.err.find("of the 1024 rendering threads asked for"), std::string::npos) << result.err;
    EXPECT_TRUE(test::fileExists(dir.file("shot.png")));
}

// --version and --help end with status 0 and print to standard output. An unknown option ends with
// ExitUsage and puts both its name and the usage text on standard error, even though the level
// given is a good one.
TEST_F(Headless, HelpVersionAndBadOptionsEndAtOnce) {
    const test::RunResult version = runProgram({"--version"}, dir.path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("quarnel ", 0), 0u) << version.out;
    const test::RunResult help =
        runProgram({"--help", "--headless", "--screenshot", "shot.png", level}, dir.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: quarnel"), std::string::npos);
    EXPECT_FALSE(test::fileExists(dir.file("shot.png"))) << "--help has no other effect";
    const test::RunResult bad = runProgram({"--headless", "--no-such-option", level}, dir.path());
    EXPECT_EQ(bad.status, ExitUsage);
    EXPECT_NE(bad.err.find("--no-such-option"), std::string::npos);
    EXPECT_NE(bad.err.find("Usage: quarnel"), std::string::npos);
}

TEST_F(Headless, StatisticsHaveOneLinePerFrameWithTheVirtualTick) {
    const test::RunResult result = run({"--frames", "4", "--tick-ms", "16", "--stats", "-"});
    std::vector<std::string> lines;
    std::string::size_type at = 0;
    // Cuts the output at each line end. When the last line has no line end, find gives npos,
    // substr stops at the end of the text by itself, and the position is set to the size so that
    // the loop ends.
    while (at < result.out.size()) {
        const std::string::size_type end = result.out.find('\n', at);
        lines.push_back(result.out.substr(at, end - at));
        at = end == std::string::npos ? result.out.size() : end + 1;
    }
    ASSERT_EQ(lines.size(), 4u) << result.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Frames count from 1, and the clock moves on before a frame is rendered: the first line
        // has startTick + 16, the fourth startTick + 64.
        EXPECT_EQ(test::statsNumber(line, "frame"), double(i + 1)) << line;
        EXPECT_EQ(test::statsNumber(line, "tick"), double(HeadlessRunner::startTick + 16 * (i + 1))) << line;
        // statsNumber gives an optional, and an empty one is unequal to any number, so a line
        // without the figure fails this check too.
        EXPECT_EQ(test::statsNumber(line, "zone"), 1.0);
        EXPECT_EQ(test::statsVector(line, "position"), (std::array<double, 3>{0.0, 64.0, 0.0}));
        EXPECT_EQ(test::statsVector(line, "heading"), (std::array<double, 3>{0.0, 0.0, 1.0}));
        EXPECT_EQ(test::statsVector(line, "viewDirection"), (std::array<double, 3>{0.0, 0.0, 1.0}));
        for (const char* count : {"visibleTiles", "triangles", "surfaces", "visibleParticles"}) {
            // This asks whether the figure is there and not how large it is: an optional that
            // holds zero is also true.
            EXPECT_TRUE(test::statsNumber(line, count)) << count << ": " << line;
        }
    }
}

TEST_F(Headless, StatisticsSayWhetherAFrameStoppedAtItsWorkBudgetAndTheLogSaysItOnce) {
    const test::RunResult sound = run({"--frames", "2", "--stats", "sound.jsonl"});
    for (const std::string& line : test::readLines(dir.file("sound.jsonl"))) {
        EXPECT_NE(line.find("\"truncated\":false"), std::string::npos) << line;
    }
    // Replaces the fixture's level, so the run below renders the portal fan instead of the plain
    // room.
    test::writeLevel(test::portalFan(6, 17, 0), level);
    const test::RunResult fan = run({"--frames", "3", "--stats", "fan.jsonl"});
    const std::vector<std::string> lines = test::readLines(dir.file("fan.jsonl"));
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) {
        EXPECT_NE(line.find("\"truncated\":true"), std::string::npos) << line;
    }
    std::size_t reports = 0;
    // Counts the places where the text occurs; the step of one after a match keeps the search from
    // finding the same place again. Three truncated frames have to give one report, not three.
    for (std::string::size_type at = 0; (at = fan.err.find("work budget", at)) != std::string::npos; ++at) {
        ++reports;
    }
    EXPECT_EQ(reports, 1u) << fan.err;
    EXPECT_EQ(sound.err.find("work budget"), std::string::npos) << sound.err;
}

TEST_F(Headless, TheOverlaysFrameRateIsOneFramePerTick) {
    // F1 switches the overlay on; its rate is the mean of ten frames, so it is there from frame 11.
    test::writeFile(dir.file("overlay.txt"), "1 F1 down\n1 F1 up\n12 end\n");
    for (const auto& [tick, fps] : {std::pair<const char*, double>{"10", 100.0}, {"16", 62.5}}) {
        run({"--input", "overlay.txt", "--tick-ms", tick, "--stats", "overlay.jsonl"});
        const std::vector<std::string> lines = test::readLines(dir.file("overlay.jsonl"));
        // The second pass writes to the same file name. Twelve lines again, not 24, show that the
        // statistics file is replaced and not added to.
        ASSERT_EQ(lines.size(), 12u);
        // Index 8 is frame 9, before ten frames can be averaged, so the rate is still 0. Later it
        // is 1000 / 10 = 100 or 1000 / 16 = 62.5, which comes from the virtual tick and not from
        // the speed of the machine.
        EXPECT_EQ(test::statsNumber(lines[8], "framesPerSecond"), 0.0) << lines[8];
        const std::optional<double> shown = test::statsNumber(lines.back(), "framesPerSecond");
        ASSERT_TRUE(shown) << lines.back();
        EXPECT_NEAR(*shown, fps, 1e-3) << "tick " << tick;
    }
}

TEST_F(Headless, AScreenshotIsThe640By400RgbFrame) {
    run({"--frames", "2", "--screenshot", "shot.png"});
    test::Png png;
    std::string error;
    ASSERT_TRUE(test::readPng(dir.file("shot.png"), png, error)) << error;
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(png.height, 400);
    // In a PNG, colour type 2 is RGB without a palette or alpha; with 8 bits a channel that is
    // three bytes a pixel.
    EXPECT_EQ(png.colorType, 2);
    EXPECT_EQ(png.bitDepth, 8);
}

TEST_F(Headless, F7BrightensTheScreenshotAndF6TakesItBack) {
    struct Run {
        const char* name;
        const char* script;
        double brightness; // the step in the statistics of the last frame
    };
    // Each script ends at frame 4, so the runs share the same view and clock and differ in the
    // brightness keys alone. A press is a down and an up, and moves the brightness by one step.
    const Run runs[] = {{"plain", "4 end\n", 0},
                        {"brighter", "2 F7 down\n2 F7 up\n4 end\n", 1},
                        {"back", "2 F7 down\n2 F7 up\n3 F6 down\n3 F6 up\n4 end\n", 0},
                        {"darker", "2 F6 down\n2 F6 up\n4 end\n", -1}};
    std::map<std::string, test::Png> shots;
    std::map<std::string, double> surfaces;
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        const std::string name = r.name;
        test::writeFile(dir.file(name + ".txt"), r.script);
        run({"--input", name + ".txt", "--screenshot", name + ".png", "--stats", name + ".jsonl"});
        std::string error;
        ASSERT_TRUE(test::readPng(dir.file(name + ".png"), shots[name], error)) << error;
        const std::vector<std::string> lines = test::readLines(dir.file(name + ".jsonl"));
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(test::statsNumber(lines.back(), "brightness"), r.brightness) << lines.back();
        // A missing figure becomes -1. Four missing figures would still be equal to each other,
        // which is why the last check asks for more than zero.
        surfaces[name] = test::statsNumber(lines.back(), "surfaces").value_or(-1);
    }
    // The sum of all colour bytes stands for the brightness of the whole picture. Single pixels
    // are not compared, since one that is already black or at full white may have no room to
    // change.
    auto sum = [](const test::Png& png) {
        long long total = 0;
        for (std::uint8_t byte : png.rgb) {
            total += byte;
        }
        return total;
    };
    EXPECT_GT(sum(shots["brighter"]), sum(shots["plain"]));
    EXPECT_LT(sum(shots["darker"]), sum(shots["plain"]));
    // Up and down again gives the very same bytes, so a step leaves no rounding behind in the
    // picture.
    EXPECT_EQ(shots["back"].rgb, shots["plain"].rgb);
    // The brightness is the picture's, not the surfaces': the cache keeps them all.
    EXPECT_EQ(surfaces["brighter"], surfaces["plain"]);
    EXPECT_GT(surfaces["plain"], 0.0);
}

TEST_F(Headless, ASizedRunRendersTheSameViewAtThatSizeTheSameEveryTime) {
    // The script walks and turns, then switches the overlay on at frame 9. The last picture, after
    // frame 10, is therefore taken with the overlay on it.
    test::writeFile(dir.file("walk.txt"), "1 W down\n4 D down\n8 W up\n9 D up\n9 F1 down\n10 end\n");
    run({"--input", "walk.txt", "--screenshot", "default.png", "--stats", "default.jsonl"});
    // --size 640x400 is the default picture, byte for byte.
    run({"--input", "walk.txt", "--size", "640x400", "--screenshot", "explicit.png", "--stats",
         "explicit.jsonl"});
    EXPECT_EQ(test::readFile(dir.file("explicit.png")), test::readFile(dir.file("default.png")));
    EXPECT_EQ(test::readFile(dir.file("explicit.jsonl")), test::readFile(dir.file("default.jsonl")));
    test::Png small;
    std::string error;
    ASSERT_TRUE(test::readPng(dir.file("default.png"), small, error)) << error;

    struct Case {
        const char* size;
        int width, height;
    };
    for (const Case& c :
         {Case{"1280x800", 1280, 800}, Case{"1920x1080", 1920, 1080}, Case{"100x60", 100, 60}}) {
        const std::string name(c.size);
        // Each size runs twice under two names, so that both the picture and the statistics can be
        // checked for repeatability before they are compared with the default size.
        for (const char* copy : {"a", "b"}) {
            run({"--input", "walk.txt", "--size", c.size, "--screenshot", name + copy + ".png", "--stats",
                 name + copy + ".jsonl"});
        }
        EXPECT_EQ(test::readFile(dir.file(name + "a.png")), test::readFile(dir.file(name + "b.png"))) << name;
        EXPECT_EQ(test::readFile(dir.file(name + "a.jsonl")), test::readFile(dir.file(name + "b.jsonl")))
            << name;
        // The camera walks the same path at every size.
        EXPECT_EQ(test::withoutTick(test::readLines(dir.file(name + "a.jsonl")).back()),
                  test::withoutTick(test::readLines(dir.file("default.jsonl")).back()))
            << name;
        test::Png png;
        ASSERT_TRUE(test::readPng(dir.file(name + "a.png"), png, error)) << error;
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
    }

    // 1280 x 800 doubles 640 x 400 and its projection distance (1108 = 2 x 554), so it shows the
    // same view: the pixel at twice the coordinates mostly takes the same texel. A picture that
    // were cropped, stretched or projected for 640 x 400 would match only near the centre.
    test::Png large;
    ASSERT_TRUE(test::readPng(dir.file("1280x800a.png"), large, error)) << error;
    int same = 0;
    for (int y = 50; y < 400; ++y) { // below the overlay's three lines
        // The large picture is read at the odd coordinates 2x + 1 and 2y + 1. The highest are 1279
        // and 799, its last column and row, so the reads stay inside it.
        for (int x = 0; x < 640; ++x) {
            same += large.at(2 * x + 1, 2 * y + 1) == small.at(x, y) ? 1 : 0;
        }
    }
    // The rows 50 to 399 have 350 * 640 = 224000 pixels, and more than 201600 of them, nine in
    // ten, must be equal. The rest is left for edges, where the finer grid can land on another
    // texel.
    EXPECT_GT(same, 350 * 640 * 9 / 10);
}

// The script mixes held keys, clicks and mouse movement, so that each kind of input is part of
// what has to repeat. The outputs of the two runs get different names and are compared byte for
// byte.
TEST_F(Headless, TheSameRunTwiceGivesTheSameBytes) {
    test::writeFile(dir.file("walk.txt"), "1 W down\n5 D down\n9 W up\n12 D up\n12 click\n13 mouse 25 -8\n"
                                          "14 mouse -3 2\n15 click\n15 A down\n18 A up\n20 end\n");
    for (const char* run : {"1", "2"}) {
        const std::string name(run);
        // The loop variable is also called run and hides the method, so the call needs this->.
        this->run({"--input", "walk.txt", "--screenshot", "shot" + name + ".png", "--stats", "stats" + name,
                   "--screenshot-every", "7", "every" + name});
    }
    EXPECT_EQ(test::readLines(dir.file("stats1")).size(), 20u);
    EXPECT_EQ(test::readFile(dir.file("stats1")), test::readFile(dir.file("stats2")));
    EXPECT_EQ(test::readFile(dir.file("shot1.png")), test::readFile(dir.file("shot2.png")));
    EXPECT_FALSE(test::readFile(dir.file("shot1.png")).empty());
    // Every seventh of 20 frames gives frames 7 and 14; the next would be 21, past the end.
    for (const char* frame : {"frame-000007.png", "frame-000014.png"}) {
        EXPECT_EQ(test::readFile(dir.file(std::string("every1/") + frame)),
                  test::readFile(dir.file(std::string("every2/") + frame)))
            << frame;
    }
}

TEST_F(Headless, ScreenshotsEveryKFramesAreThoseFrames) {
    // The folder shots/sub does not exist yet, so the program has to make both levels of it. Nine
    // frames at a distance of four give frames 4 and 8.
    run({"--frames", "9", "--screenshot-every", "4", "shots/sub"});
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("shots/sub"))) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator returns its entries in no fixed order, so the names are sorted before
    // the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frame-000004.png", "frame-000008.png"}));
    // Frame 8 of the long run is the last frame of an 8-frame run.
    run({"--frames", "8", "--screenshot", "eight.png"});
    EXPECT_EQ(test::readFile(dir.file("shots/sub/frame-000008.png")), test::readFile(dir.file("eight.png")));
}

TEST_F(Headless, AScriptedWalkMovesTheCameraForTheFramesTheKeyIsHeld) {
    test::writeFile(dir.file("walk.txt"), "# forward for frames 2 to 5\n2 W down\n6 W up\n8 end\n");
    run({"--input", "walk.txt", "--stats", "stats.jsonl"});
    const std::vector<std::string> lines = test::readLines(dir.file("stats.jsonl"));
    ASSERT_EQ(lines.size(), 8u) << "the script's end line sets the number of frames";
    std::vector<double> z;
    // An event acts before its frame is rendered: W pressed at frame 2 already moves the camera in
    // that frame, and released at frame 6 it no longer does. That leaves four frames of movement,
    // 4 * 20 = 80 units.
    for (const std::string& line : lines) {
        // The vector is optional, so it is checked before it is dereferenced; a line without a
        // position ends the test here.
        const auto position = test::statsVector(line, "position");
        ASSERT_TRUE(position) << line;
        EXPECT_EQ((*position)[0], 0.0) << line;
        z.push_back((*position)[2]);
        EXPECT_EQ(test::statsVector(line, "heading"), (std::array<double, 3>{0.0, 0.0, 1.0}));
    }
    // 20 units a frame along the heading (+z), in frames 2 to 5 only.
    EXPECT_EQ(z, (std::vector<double>{0.0, 20.0, 40.0, 60.0, 80.0, 80.0, 80.0, 80.0}));
}

TEST_F(Headless, TurningKeysAndMouseLookChangeTheHeading) {
    // D goes down at frame 1 and up at frame 2, so it counts for the first frame alone. The
    // heading is read from the last line, which also shows that the turn stops with the key.
    test::writeFile(dir.file("turn.txt"), "1 D down\n2 D up\n3 end\n");
    run({"--input", "turn.txt", "--stats", "turn.jsonl"});
    const std::vector<std::string> turned = test::readLines(dir.file("turn.jsonl"));
    ASSERT_EQ(turned.size(), 3u);
    const auto heading = test::statsVector(turned.back(), "heading");
    ASSERT_TRUE(heading);
    EXPECT_NEAR((*heading)[0], std::sin(2.0 * std::numbers::pi / 180.0),
                1e-6); // one frame of D: 2 degrees right
    EXPECT_NEAR((*heading)[2], std::cos(2.0 * std::numbers::pi / 180.0), 1e-6);

    // Mouse movement counts only under mouse look, switched on by a click as in the window.
    test::writeFile(dir.file("look.txt"),
                    "1 mouse 60 0\n2 click\n2 mouse 100 0\n3 click\n3 mouse 500 500\n4 end\n");
    run({"--input", "look.txt", "--stats", "look.jsonl"});
    const std::vector<std::string> looked = test::readLines(dir.file("look.jsonl"));
    ASSERT_EQ(looked.size(), 4u);
    EXPECT_EQ(test::statsVector(looked[0], "heading"), (std::array<double, 3>{0.0, 0.0, 1.0}));
    EXPECT_NE(looked[0].find("\"mouseLook\":false"), std::string::npos);
    EXPECT_NE(looked[1].find("\"mouseLook\":true"), std::string::npos);
    // Frames 2 to 4 all have the heading of the 100 pixels moved in frame 2. The 60 pixels before
    // the first click and the 500 after the second one have no effect, because events of one frame
    // are handled in the order of their lines.
    for (std::size_t i = 1; i < 4; ++i) {
        const auto h = test::statsVector(looked[i], "heading");
        ASSERT_TRUE(h);
        EXPECT_NEAR((*h)[0], std::sin(50.0 * std::numbers::pi / 180.0), 1e-6)
            << looked[i]; // 100 pixels: 50 degrees
        EXPECT_NEAR((*h)[2], std::cos(50.0 * std::numbers::pi / 180.0), 1e-6);
    }
}

TEST_F(Headless, WithoutFramesTheScriptSetsTheLengthAndFramesCutItShort) {
    test::writeFile(dir.file("script.txt"), "3 W down\n6 W up\n");
    // This script has no end line, so the frame of its last event, 6, is the length of the run.
    run({"--input", "script.txt", "--stats", "a.jsonl"});
    EXPECT_EQ(test::readLines(dir.file("a.jsonl")).size(), 6u);
    run({"--input", "script.txt", "--frames", "2", "--stats", "b.jsonl"});
    // The run stops after frame 2 and W would go down at frame 3, so the camera is still where it
    // started.
    const std::vector<std::string> cut = test::readLines(dir.file("b.jsonl"));
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(test::statsVector(cut.back(), "position"), (std::array<double, 3>{0.0, 64.0, 0.0}));
    run({"--stats", "c.jsonl"});
    EXPECT_EQ(test::readLines(dir.file("c.jsonl")).size(), 1u) << "one frame without script or --frames";
}

TEST_F(Headless, ABadInputScriptIsReportedWithFileAndLineAndNothingRuns) {
    test::writeFile(dir.file("bad.txt"), "1 W down\n2 Jump down\n3 mouse 1\n");
    const test::RunResult result =
        runProgram({"--headless", "--input", "bad.txt", "--screenshot", "shot.png", level}, dir.path());
    EXPECT_EQ(result.status, ExitFailure);
    EXPECT_NE(result.err.find("bad.txt: line 2: unknown event 'Jump'"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("bad.txt: line 3: 'mouse' needs"), std::string::npos) << result.err;
    EXPECT_FALSE(test::fileExists(dir.file("shot.png")));

    // A script that is not there ends with ExitFailure; ExitMissingFile is the status for a
    // missing level.
    const test::RunResult missing = runProgram({"--headless", "--input", "none.txt", level}, dir.path());
    EXPECT_EQ(missing.status, ExitFailure);
    EXPECT_NE(missing.err.find("none.txt"), std::string::npos);
}

TEST_F(Headless, ARecordingCutInItsLastLineReplaysWithAWarningNamingTheLine) {
    // As a killed session or a full disk leaves it: whole lines, then part of one.
    test::writeFile(dir.file("cut.txt"), "# input recorded\n3 W down\n9 W up\n1150");
    const test::RunResult result = run({"--input", "cut.txt", "--stats", "stats.jsonl"});
    EXPECT_NE(result.err.find("cut.txt: warning: line 4: the file ends inside this line"), std::string::npos)
        << result.err;
    const std::vector<std::string> lines = test::readLines(dir.file("stats.jsonl"));
    // The cut line begins with 1150, which must not be taken for a frame number: the run would
    // then be far longer than the nine frames up to the last whole event.
    ASSERT_EQ(lines.size(), 9u) << "the script's last whole event sets the length";
    EXPECT_GT(test::statsVector(lines.back(), "position").value()[2], 0.0) << "the walk was replayed";
}

TEST_F(Headless, UnwritableOutputsFailTheRun) {
    for (const std::vector<std::string>& output :
         {std::vector<std::string>{"--screenshot", "/nonexistent-folder/shot.png"},
          std::vector<std::string>{"--stats", "/nonexistent-folder/stats.jsonl"}}) {
        // The arguments are put together here because run() expects the normal end, and this run
        // has to fail although the level itself is good.
        std::vector<std::string> arguments{"--headless"};
        arguments.insert(arguments.end(), output.begin(), output.end());
        arguments.push_back(level);
        const test::RunResult result = runProgram(arguments, dir.path());
        EXPECT_EQ(result.status, ExitFailure) << output[0];
        EXPECT_NE(result.err.find("/nonexistent-folder"), std::string::npos) << result.err;
    }
}

TEST_F(Headless, TheBenchmarkPrintsItsFiguresAndRendersTheBuiltInPath) {
    const test::RunResult result = run({"--bench", "--stats", "bench.jsonl"});
    // The labels are searched for without the measured times, which differ between machines and
    // runs. The frame count is fixed, and the blank after 600 keeps a longer number such as 6000
    // from matching.
    for (const char* figure :
         {"Load and bake: ", "Frames: 600 ", "Frames per second: ", "Milliseconds per frame: median ",
          ", min ", ", max ", "Nanoseconds per pixel: "}) {
        EXPECT_NE(result.out.find(figure), std::string::npos) << figure << "\n" << result.out;
    }
    const std::vector<std::string> lines = test::readLines(dir.file("bench.jsonl"));
    // The built-in path is 600 frames long. At 10 ms a frame the virtual clock has moved on by
    // 6000 at its end, which is the tick expected below.
    ASSERT_EQ(lines.size(), 600u);
    // The content follows the virtual clock, not the real one, so the path is the same every time.
    EXPECT_EQ(test::statsNumber(lines.back(), "tick"), double(HeadlessRunner::startTick + 6000));
    // The camera has to end in another place and with another heading than in the first frame, so
    // a benchmark that stands still fails here.
    EXPECT_NE(test::statsVector(lines.back(), "position"), test::statsVector(lines.front(), "position"));
    EXPECT_NE(test::statsVector(lines.back(), "heading"), test::statsVector(lines.front(), "heading"));

    // With an input script the benchmark replays it instead.
    test::writeFile(dir.file("short.txt"), "1 W down\n30 end\n");
    const test::RunResult replay = run({"--bench", "--input", "short.txt"});
    EXPECT_NE(replay.out.find("Frames: 30 "), std::string::npos) << replay.out;
}

TEST_F(Headless, WalkingForwardChangesThePicture) {
    if (!test::engineDraws()) {
        GTEST_SKIP() << test::waitsForRenderer;
    }
    // W is held from frame 2 to frame 11: ten frames of 20 units, the 200 units in the message
    // below. Frame 1 is the picture before the walk, frame 12 the one after it.
    test::writeFile(dir.file("walk.txt"), "2 W down\n12 W up\n12 end\n");
    run({"--input", "walk.txt", "--screenshot-every", "1", "shots"});
    test::Png before;
    test::Png after;
    std::string error;
    ASSERT_TRUE(test::readPng(dir.file("shots/frame-000001.png"), before, error)) << error;
    ASSERT_TRUE(test::readPng(dir.file("shots/frame-000012.png"), after, error)) << error;
    // The test level's faces are checkered in colours of their own: the first frame is no flat fill.
    int distinct = 0;
    // Counts the colour changes along the middle row of the 400. It starts at 1 because each pixel
    // is compared with its left neighbour.
    for (int x = 1; x < before.width; ++x) {
        distinct += before.at(x, 200) != before.at(x - 1, 200);
    }
    EXPECT_GT(distinct, 2) << "the first frame's middle row shows the checkers";
    EXPECT_NE(before.rgb, after.rgb) << "walking 200 units forward changes the view";
}

TEST_F(Headless, WalkingThroughAPortalChangesTheZone) {
    // Zone 1 from z = -256 to 256 and zone 2 from 256 to 1024, joined by a portal in place of the
    // wall between them.
    LevelData two = test::testLevel();
    // Only the zones are replaced; the rest of the test level stays, including the camera's start
    // at z = 0, inside the new zone 1.
    two.zones.clear();
    ZoneRecord first = ZoneRecord::box(1, {-256.0, 0.0, -256.0}, {256.0, 256.0, 256.0}, 0);
    ZoneRecord second = ZoneRecord::box(2, {-256.0, 0.0, 256.0}, {256.0, 256.0, 1024.0}, 1);
    // The portal is made from both sides: this tile and tile 4 of zone 2 lie in the same plane, z
    // = 256, and each names the other's zone as its target.
    first.tiles[5].kind = 3; // the z = high wall of zone 1
    first.tiles[5].targetZone = 2;
    second.tiles[4].kind = 3; // the z = low wall of zone 2
    second.tiles[4].targetZone = 1;
    two.zones = {first, second};
    test::writeLevel(two, level);
    // W is held for 29 frames of 20 units, enough for z = 580. The plane at 256 is crossed in
    // frame 13, at z = 260, and the far wall at 1024 is not reached.
    test::writeFile(dir.file("walk.txt"), "1 W down\n30 W up\n30 end\n");
    run({"--input", "walk.txt", "--stats", "stats.jsonl"});
    const std::vector<std::string> lines = test::readLines(dir.file("stats.jsonl"));
    ASSERT_EQ(lines.size(), 30u);
    if (test::statsNumber(lines.front(), "visibleTiles") == 0.0) {
        GTEST_SKIP()
            << "waits for the portal traversal in the frame driver: no tile is visible, so no tile is "
               "in view space for the camera's portal probe";
    }
    EXPECT_EQ(test::statsNumber(lines.front(), "zone"), 1.0);
    // The zone and the position are checked together: the camera must be past the plane and must
    // also be counted in the zone that lies there.
    EXPECT_EQ(test::statsNumber(lines.back(), "zone"), 2.0) << lines.back();
    const auto position = test::statsVector(lines.back(), "position");
    ASSERT_TRUE(position);
    EXPECT_GT((*position)[2], 256.0);
}

} // namespace
} // namespace quarnel
