// --camera and --camera-zone: a run started at a place is the run of a level whose camera is there.
#include "host/CameraStart.h"
#include "host/ExitStatus.h"

#include "HostTestSupport.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

// Two rooms side by side joined by an opening; the camera where the test says.
std::string rooms(const std::string& camera) {
    // The text ends inside the [camera] table, so the caller passes bare key lines such as zone
    // and position and they join eye_height there. The two boxes meet at x = 0: west has the
    // negative x, east the positive.
    return "[[textures]]\nname = \"stone\"\ngenerator = \"bricks\"\nsize = [64, 64]\ncolor = \"#a08060\"\n\n"
           "[[zones]]\nname = \"west\"\nbox = [-512, -512, 0, 512]\nceiling = 320\nmaterial = \"stone\"\n\n"
           "[[zones]]\nname = \"east\"\nbox = [0, -512, 512, 512]\nceiling = 320\nmaterial = \"stone\"\n\n"
           "[[openings]]\nzones = [\"west\", \"east\"]\nat = [0, 0]\nwidth = 256\nheight = 256\n\n"
           "[camera]\neye_height = 140\n" +
           camera;
}

// The first run, with the camera written in its level, is the reference. The level of the other
// runs has its camera in the other room, so equal output means that the option replaced zone,
// position and angles together.
TEST(CameraStart, AStartGivenOnTheCommandLineIsTheLevelWithItsCameraThere) {
    test::TempDir dir;
    test::writeFile(dir.file("there.toml"),
                    rooms("zone = \"east\"\nposition = [200, 140, -100]\nyaw = 30\npitch = -10\n"));
    test::writeFile(dir.file("elsewhere.toml"), rooms("zone = \"west\"\nposition = [-300, 140, 300]\n"));
    const test::RunResult there =
        test::runProgram({"--headless", "--frames", "3", "--stats", "there.jsonl", "--screenshot", "there.png",
                          dir.file("there.toml")},
                         dir.path());
    ASSERT_EQ(there.status, ExitNormal) << there.err;
    struct Case {
        std::vector<std::string> camera;
        const char* why;
    };
    // Without a zone name the program has to find east from the position: x = 200 lies between 0
    // and 512, outside west's box.
    const Case cases[] = {
        {{"--camera", "200,140,-100,30,-10", "--camera-zone", "east"}, "the zone by name"},
        {{"--camera", "200,140,-100,30,-10"}, "the zone whose floor lies below"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::string> arguments = {"--headless", "--frames", "3", "--stats", "moved.jsonl",
                                              "--screenshot", "moved.png", dir.file("elsewhere.toml")};
        arguments.insert(arguments.end(), c.camera.begin(), c.camera.end());
        const test::RunResult moved = test::runProgram(arguments, dir.path());
        ASSERT_EQ(moved.status, ExitNormal) << moved.err;
        // Both cases write the same file names, so the comparison has to happen inside the loop,
        // before the next run replaces them.
        EXPECT_EQ(test::readLines(dir.file("moved.jsonl")), test::readLines(dir.file("there.jsonl")));
        EXPECT_EQ(test::readFile(dir.file("moved.png")), test::readFile(dir.file("there.png")));
    }
}

// A mistake that shows in the options alone ends with ExitUsage, one that needs the level to be
// known with ExitFailure. A pitch of 95 is the first kind; x = 5000, far beyond east's edge at
// 512, is the second.
TEST(CameraStart, APlaceThatCannotBeTakenIsRefusedWithTheReason) {
    test::TempDir dir;
    test::writeFile(dir.file("rooms.toml"), rooms("zone = \"west\"\nposition = [-300, 140, 300]\n"));
    test::writeLevel(test::testLevel(), dir.file("level.dat"));
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* said;
    };
    const Case cases[] = {
        {{"--camera", "1,2", dir.file("rooms.toml")}, ExitUsage, "is not X,Y,Z"},
        {{"--camera", "1,2,x", dir.file("rooms.toml")}, ExitUsage, "'x' is not a number"},
        {{"--camera", "0,100,0,0,95", dir.file("rooms.toml")}, ExitUsage, "pitch"},
        {{"--camera", "0,140,0", "--camera-zone", "north", dir.file("rooms.toml")}, ExitFailure, "no zone named 'north'"},
        {{"--camera", "0,140,0", "--camera-zone", "west", dir.file("level.dat")}, ExitFailure, "needs a level source"},
        {{"--camera", "5000,140,0", dir.file("rooms.toml")}, ExitFailure, "no zone's floor lies below"},
        {{"--camera-zone", "west", dir.file("rooms.toml")}, ExitUsage, "--camera"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"--headless"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const test::RunResult result = test::runProgram(arguments, dir.path());
        // These are EXPECTs so that one wrong row does not hide the rows after it. The row's text
        // is searched for anywhere in the error output, so the wording around it may change.
        EXPECT_EQ(result.status, c.status) << c.said << "\n" << result.err;
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    }
}

} // namespace
} // namespace quarnel
