// The window host of the real program on an X server of its own (Xvfb): real key and mouse events
// through xdotool, screenshots read from the server, and the recording replayed headless.
#include "host/ExitStatus.h"
#include "host/PngWriter.h"
#include "support/TestLevels.h"

#include "HostTestSupport.h"
#include "XServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace quarnel {
namespace {

using Clock = std::chrono::steady_clock;
using WindowId = test::XServer::WindowId;

// The first file called `name` in PATH, or empty.
std::string findTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::string::size_type at = 0;
    while (at <= folders.size()) {
        std::string::size_type end = folders.find(':', at);
        if (end == std::string::npos) {
            end = folders.size();
        }
        const std::string candidate = folders.substr(at, end - at) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        at = end + 1;
    }
    return {};
}

// Polls `done` every 20 ms for at most `seconds`; true once it holds.
bool waitUntil(const std::function<bool()>& done, double seconds) {
    const Clock::time_point until =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < until) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// The environment of a window-mode program on `display` (":N", or nullopt for none). SDL 2.26 never
// shuts libdbus down and libX11 keeps allocations past SDL_Quit, so under the sanitizers the window
// process runs without leak checking; address and undefined-behaviour checks stay on, and the
// engine and the host's own classes are leak-checked by the headless runs and in-process tests.
test::EnvChanges windowEnvironment(const std::optional<std::string>& display) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string options = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : std::string();
    return {{"DISPLAY", display},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"SDL_VIDEODRIVER", "x11"},
            {"ASAN_OPTIONS", options + "detect_leaks=0"}};
}

class WindowHostOnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string xvfb = findTool("Xvfb");
        xdotoolPath = findTool("xdotool");
        if (xvfb.empty() || xdotoolPath.empty()) {
            GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/setup.sh installs both): "
                            "the window host cannot be tested without an X server";
        }
        std::string error;
        ASSERT_TRUE(x.start(xvfb, dir.path(), error)) << error;
        level = dir.file("level.dat");
        test::writeLevel(test::testLevel(), level);
    }

    // The settings are the test's own: read from and written to its folder, never the user's.
    test::EnvChanges environment() const {
        test::EnvChanges env = windowEnvironment(x.name());
        env.push_back({"XDG_CONFIG_HOME", dir.path()});
        return env;
    }

    void xdotool(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{xdotoolPath};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        test::ChildProcess tool;
        ASSERT_TRUE(tool.start(argv, dir.path(), environment()));
        ASSERT_EQ(tool.wait(20000), 0) << "xdotool " << arguments[0] << ": " << tool.errors();
    }

    // Starts the window host (arguments include --stats window.jsonl) and waits for its first frame,
    // then for its window: by then the window is the one that stays.
    // The level's window is titled with its file's name: "Quarnel — level" for level.dat.
    WindowId startProgram(test::ChildProcess& program, std::vector<std::string> arguments,
                          const std::string& title = "Quarnel \u2014 level") {
        std::vector<std::string> argv{test::programPath()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        EXPECT_TRUE(program.start(argv, dir.path(), environment()));
        EXPECT_TRUE(waitUntil([&] { return !stats().empty() || !program.running(); }, 60))
            << "no frame; the program said: " << program.errors();
        WindowId window = 0;
        EXPECT_TRUE(
            waitUntil([&] { return (window = x.find(title)) != 0 || !program.running(); }, 30))
            << program.errors();
        EXPECT_NE(window, 0u) << "no window; the program said: " << program.errors();
        return window;
    }

    std::vector<std::string> stats() const { return test::readLines(dir.file("window.jsonl")); }

    // Waits until no frame has come for 300 ms; `frames` is then the number drawn.
    bool framesStop(std::size_t& frames) {
        frames = stats().size();
        return waitUntil(
            [&] {
                const std::size_t before = frames;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                frames = stats().size();
                return frames == before;
            },
            20);
    }

    // Waits until `frames` more frames have been rendered and the camera has not moved in the last ten.
    bool settle(std::size_t frames) {
        const std::size_t from = stats().size();
        return waitUntil(
            [&] {
                const std::vector<std::string> lines = stats();
                if (lines.size() < from + frames || lines.size() < 10) {
                    return false;
                }
                for (std::size_t i = lines.size() - 10; i < lines.size(); ++i) {
                    if (test::statsVector(lines[i], "position") !=
                            test::statsVector(lines.back(), "position") ||
                        test::statsVector(lines[i], "heading") !=
                            test::statsVector(lines.back(), "heading")) {
                        return false;
                    }
                }
                return true;
            },
            20);
    }

    test::TempDir dir;
    test::XServer x;
    std::string xdotoolPath;
    std::string level;
};

// Rows and columns where the window's picture differs from the frame, except for the outline
// (the picture's top row and left column, black) that the window draws over it.
// The picture is looked for at (left, top) of what was captured.
int differences(const test::Png& window, const test::Png& frame, int scale, int left = 0, int top = 0) {
    if (window.width < left + frame.width * scale || window.height < top + frame.height * scale) {
        return frame.width * frame.height * scale * scale;
    }
    int wrong = 0;
    for (int y = 0; y < frame.height * scale; ++y) {
        for (int x = 0; x < frame.width * scale; ++x) {
            const bool outline = y < scale || x < scale;
            const std::array<std::uint8_t, 3> expected =
                outline ? std::array<std::uint8_t, 3>{0, 0, 0} : frame.at(x / scale, y / scale);
            wrong += window.at(left + x, top + y) != expected;
        }
    }
    return wrong;
}

// Pixels outside the rectangle (left, top, width, height) that are not black, but for the
// outline's last column and row just right of and below it.
int litOutside(const test::Png& screen, int left, int top, int width, int height, int scale) {
    int lit = 0;
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            const bool inside = x >= left && x < left + width + scale && y >= top && y < top + height + scale;
            lit += !inside && screen.at(x, y) != std::array<std::uint8_t, 3>{0, 0, 0};
        }
    }
    return lit;
}

TEST_F(WindowHostOnXvfb, KeysAndMouseDriveTheEngineAndTheRecordingReplaysHeadlessToTheSamePicture) {
    test::ChildProcess program;
    const WindowId window =
        startProgram(program, {level, "--stats", "window.jsonl", "--record", "session.txt"});
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(waitUntil([&] { return stats().size() >= 3; }, 20)) << program.errors();
    x.focus(window);
    const test::Png before = x.capture(window);
    ASSERT_EQ(before.width, 640);
    ASSERT_EQ(before.height, 400);

    // Walking: W held until the camera has moved, then released.
    xdotool({"keydown", "w"});
    const bool walked = waitUntil(
        [&] {
            const std::vector<std::string> lines = stats();
            const auto position = lines.empty() ? std::nullopt : test::statsVector(lines.back(), "position");
            return position && (*position)[2] > 0.0;
        },
        20);
    xdotool({"keyup", "w"});
    ASSERT_TRUE(walked) << "W did not move the camera: " << (stats().empty() ? "" : stats().back());
    ASSERT_TRUE(settle(20));

    // Mouse look: a click captures the mouse, a movement turns the view, a second click releases it.
    const auto headingBefore = test::statsVector(stats().back(), "heading");
    xdotool({"click", "1"});
    ASSERT_TRUE(
        waitUntil([&] { return stats().back().find("\"mouseLook\":true") != std::string::npos; }, 20));
    xdotool({"mousemove_relative", "--", "40", "0"});
    const bool looked =
        waitUntil([&] { return test::statsVector(stats().back(), "heading") != headingBefore; }, 20);
    xdotool({"click", "1"});
    EXPECT_TRUE(looked) << "mouse movement under mouse look did not turn the view";
    ASSERT_TRUE(
        waitUntil([&] { return stats().back().find("\"mouseLook\":false") != std::string::npos; }, 20));
    ASSERT_TRUE(settle(20));

    const test::Png after = x.capture(window);
    // F12 saves numbered screenshots of the frame buffer and never overwrites one.
    xdotool({"key", "F12"});
    xdotool({"key", "F12"});
    EXPECT_TRUE(waitUntil([&] { return test::fileExists(dir.file("quarnel-0002.png")); }, 20));
    xdotool({"key", "Escape"});
    EXPECT_EQ(program.wait(30000), ExitNormal) << program.errors();

    // The recording holds what the engine got and replays headless to the same frames.
    const std::string recording = test::readFile(dir.file("session.txt"));
    for (const char* line : {" W down\n", " W up\n", " click\n", " mouse ", " F12 down\n", " end\n"}) {
        EXPECT_NE(recording.find(line), std::string::npos) << line << "\n" << recording;
    }
    const test::RunResult replay = test::runProgram({"--headless", "--input", "session.txt", "--stats",
                                                     "replay.jsonl", "--screenshot", "replay.png", level},
                                                    dir.path());
    ASSERT_EQ(replay.status, ExitNormal) << replay.err;
    const std::vector<std::string> windowFrames = stats();
    const std::vector<std::string> replayFrames = test::readLines(dir.file("replay.jsonl"));
    ASSERT_EQ(replayFrames.size(), windowFrames.size());
    for (std::size_t i = 0; i < windowFrames.size(); ++i) {
        ASSERT_EQ(test::withoutTick(replayFrames[i]), test::withoutTick(windowFrames[i]))
            << "frame " << i + 1;
    }
    test::Png headless;
    std::string error;
    ASSERT_TRUE(test::readPng(dir.file("replay.png"), headless, error)) << error;
    EXPECT_EQ(differences(after, headless, 1), 0) << "the 1x window shows the headless frame pixel for pixel";
    EXPECT_EQ(test::readFile(dir.file("quarnel-0001.png")), test::readFile(dir.file("replay.png")))
        << "F12 saved the frame buffer";
    EXPECT_TRUE(test::fileExists(dir.file("quarnel-0002.png")));
    EXPECT_FALSE(test::fileExists(dir.file("quarnel-0003.png")));

    if (!test::engineDraws()) {
        GTEST_SKIP() << test::waitsForRenderer << " (the picture-change check of this test)";
    }
    EXPECT_GT(differences(after, before, 1), 1000) << "walking and turning changed the picture";
}

TEST_F(WindowHostOnXvfb, TabShowsThePlanAsTheHeadlessRunDrawsIt) {
    test::ChildProcess program;
    const WindowId window =
        startProgram(program, {level, "--stats", "window.jsonl", "--record", "session.txt"});
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(settle(5));
    x.focus(window);
    const test::Png before = x.capture(window);
    xdotool({"key", "Tab"});
    ASSERT_TRUE(settle(20));
    const test::Png shown = x.capture(window);
    xdotool({"key", "Escape"});
    EXPECT_EQ(program.wait(30000), ExitNormal) << program.errors();

    const std::string recording = test::readFile(dir.file("session.txt"));
    EXPECT_NE(recording.find(" Tab down\n"), std::string::npos) << recording;
    const test::RunResult replay = test::runProgram(
        {"--headless", "--input", "session.txt", "--screenshot", "replay.png", level}, dir.path());
    ASSERT_EQ(replay.status, ExitNormal) << replay.err;
    test::Png headless;
    std::string error;
    ASSERT_TRUE(test::readPng(dir.file("replay.png"), headless, error)) << error;
    EXPECT_EQ(differences(shown, headless, 1), 0) << "the window's plan is the headless plan pixel for pixel";
    EXPECT_GT(differences(shown, before, 1), 500) << "Tab drew the plan over the picture";
}

// A one-room level source with a stone wall colour of the test's choosing and a floor from floor.png.
std::string watchedSource(const std::string& wallColour) {
    return "[[textures]]\nname = \"stone\"\ngenerator = \"bricks\"\nsize = [64, 64]\ncolor = \"" +
           wallColour +
           "\"\n\n[[textures]]\nname = \"floor\"\nfile = \"floor.png\"\n\n"
           "[[zones]]\nname = \"room\"\nbox = [-512, -512, 512, 512]\nceiling = 320\nmaterial = \"stone\"\n"
           "floor_material = \"floor\"\n\n"
           "[camera]\nzone = \"room\"\nposition = [-300, -300]\neye_height = 140\nyaw = -45\npitch = -20\n";
}

// A 64 x 64 PNG of one colour (blue, green, red), written beside its final name and renamed over
// it, as editors save.
void writeFloor(const std::string& path, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 64 * 64; ++i) {
        pixels.insert(pixels.end(), {blue, green, red});
    }
    std::string error;
    ASSERT_TRUE(PngWriter::write(path + ".new", pixels.data(), 64, 64, 64 * 3, &error)) << error;
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
}

// Where the camera is in a statistics line.
std::string placeOf(const std::string& line) {
    const auto zone = test::statsNumber(line, "zone");
    const auto position = test::statsVector(line, "position");
    std::ostringstream text;
    text << (zone ? *zone : -1.0) << " ";
    if (position) {
        text << (*position)[0] << "," << (*position)[1] << "," << (*position)[2];
    }
    return text.str();
}

TEST_F(WindowHostOnXvfb, WatchReloadsTheSourceAndItsPictureAsTheyChangeAndKeepsTheCamera) {
    const std::string source = dir.file("room.toml");
    test::writeFile(source, watchedSource("#a0a0a0"));
    writeFloor(dir.file("floor.png"), 40, 40, 40);
    test::ChildProcess program;
    const WindowId window =
        startProgram(program, {"--watch", source, "--stats", "window.jsonl"}, "Quarnel \u2014 room");
    ASSERT_NE(window, 0u);
    x.focus(window);
    // The camera walks away from the level's camera first.
    xdotool({"keydown", "w"});
    const std::string start = placeOf(stats().front());
    const bool walked = waitUntil([&] { return placeOf(stats().back()) != start; }, 20);
    xdotool({"keyup", "w"});
    ASSERT_TRUE(walked) << program.errors();
    ASSERT_TRUE(settle(10));
    const std::string walkedTo = placeOf(stats().back());
    const auto reloads = [&] {
        const std::string text = program.errors();
        std::size_t count = 0;
        for (std::size_t at = text.find("quarnel: reloaded "); at != std::string::npos;
             at = text.find("quarnel: reloaded ", at + 1)) {
            ++count;
        }
        return count;
    };

    // First change: the source itself, the walls' colour.
    test::writeFile(source, watchedSource("#c04020"));
    ASSERT_TRUE(waitUntil([&] { return reloads() == 1; }, 30)) << program.errors();
    ASSERT_TRUE(settle(10));
    EXPECT_EQ(placeOf(stats().back()), walkedTo) << "the camera stays where it was";
    const test::Png first = x.capture(window);

    // Second change: only the floor's picture.
    writeFloor(dir.file("floor.png"), 30, 200, 230);
    ASSERT_TRUE(waitUntil([&] { return reloads() == 2; }, 30)) << program.errors();
    ASSERT_TRUE(settle(10));
    EXPECT_EQ(placeOf(stats().back()), walkedTo);
    const test::Png second = x.capture(window);

    // A mistake: the last good level stays, with the first error over its bottom rows.
    test::writeFile(source, watchedSource("#c04020") + "\n[[zones]]\nname = \"room\"\nbox = [0, 0, 1]\n");
    ASSERT_TRUE(waitUntil([&] { return program.errors().find("room.toml:") != std::string::npos; }, 30))
        << program.errors();
    ASSERT_TRUE(settle(10));
    const test::Png broken = x.capture(window);
    EXPECT_TRUE(program.running());
    EXPECT_EQ(placeOf(stats().back()), walkedTo);
    xdotool({"key", "Escape"});
    EXPECT_EQ(program.wait(30000), ExitNormal) << program.errors();
    EXPECT_EQ(reloads(), 2u) << program.errors();
    EXPECT_NE(program.errors().find(source + ":"), std::string::npos) << program.errors();

    if (!test::engineDraws()) {
        GTEST_SKIP() << test::waitsForRenderer << " (the picture checks of this test)";
    }
    EXPECT_GT(differences(second, first, 1), 1000) << "the new floor picture is on screen";
    int above = 0;
    int below = 0;
    for (int y = 1; y < 400; ++y) {
        for (int x = 1; x < 640; ++x) {
            (y < 340 ? above : below) += broken.at(x, y) != second.at(x, y);
        }
    }
    EXPECT_EQ(above, 0) << "the last good level stays on screen";
    EXPECT_GT(below, 50) << "the error is written over the bottom of the picture";
}

// A save that takes long to compile (seven frames of 16-octave noise, seconds of painting) is
// built beside the window: it keeps drawing a frame every tick meanwhile, and a signal ends the
// session at once, abandoning the compile, instead of after it.
TEST_F(WindowHostOnXvfb, WatchKeepsDrawingWhileASourceCompilesAndAnswersASignalAtOnce) {
    const std::string source = dir.file("room.toml");
    test::writeFile(source, watchedSource("#a0a0a0"));
    writeFloor(dir.file("floor.png"), 40, 40, 40);
    test::ChildProcess program;
    ASSERT_NE(startProgram(program, {"--watch", source, "--stats", "window.jsonl"}, "Quarnel \u2014 room"), 0u);
    const std::string slow = watchedSource("#c04020") +
                             "\n[[textures]]\nname = \"slow\"\ngenerator = \"noise\"\nsize = [512, 4096]\n"
                             "frames = 7\noctaves = 16\n";
    test::writeFile(source + ".new", slow);
    ASSERT_EQ(std::rename((source + ".new").c_str(), source.c_str()), 0);
    // The change is seen within a tick or two; from then on the compile runs for seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::size_t framesAtSave = stats().size();
    EXPECT_TRUE(waitUntil([&] { return stats().size() >= framesAtSave + 50; }, 20))
        << "the window stopped drawing while the source compiled: " << program.errors();
    EXPECT_EQ(program.errors().find("reloaded"), std::string::npos) << "the compile ended already";
    ::kill(program.pid(), SIGTERM);
    // Far less than the compile still has to paint.
    EXPECT_EQ(program.wait(3000), ExitNormal) << program.errors();
    EXPECT_EQ(program.errors().find("reloaded"), std::string::npos) << program.errors();
}

TEST_F(WindowHostOnXvfb, AScaledWindowShowsEveryPixelAsASquare) {
    test::ChildProcess program;
    const WindowId window = startProgram(program, {level, "--scale", "2", "--stats", "window.jsonl"});
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(settle(5));
    const test::Png shown = x.capture(window);
    // A GL renderer replaces a window made without GL: only the window that stays is ever shown.
    EXPECT_EQ(x.mappedWindows(), std::vector<WindowId>{window});
    x.close(window);
    EXPECT_EQ(program.wait(30000), ExitNormal) << program.errors();
    ASSERT_EQ(shown.width, 1280);
    ASSERT_EQ(shown.height, 800);
    const test::RunResult headless =
        test::runProgram({"--headless", "--screenshot", "frame.png", level}, dir.path());
    ASSERT_EQ(headless.status, ExitNormal) << headless.err;
    test::Png frame;
    std::string error;
    ASSERT_TRUE(test::readPng(dir.file("frame.png"), frame, error)) << error;
    EXPECT_EQ(differences(shown, frame, 2), 0);
}

TEST_F(WindowHostOnXvfb, ASignalToStopEndsTheSessionWithTheRecordingComplete) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        std::filesystem::remove(dir.file("window.jsonl"));
        test::ChildProcess program;
        const WindowId window =
            startProgram(program, {level, "--stats", "window.jsonl", "--record", "session.txt"});
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(waitUntil([&] { return stats().size() >= 3; }, 20)) << program.errors();
        ::kill(program.pid(), signal);
        EXPECT_EQ(program.wait(30000), ExitNormal) << program.errors();
        const std::vector<std::string> recording = test::readLines(dir.file("session.txt"));
        ASSERT_FALSE(recording.empty());
        EXPECT_EQ(recording.back(), std::to_string(stats().size()) + " end");
    }
}

// Fullscreen on an X server without a window manager (nobody acts on the request, so the host
// sizes the window itself) and with one (openbox): the picture fills the screen at the largest
// whole scale with black bars, and Alt+Enter again gives back the 1x window showing the frame.
TEST_F(WindowHostOnXvfb, FullscreenFillsTheScreenAndAltEnterGivesTheWindowBack) {
    const test::RunResult headless =
        test::runProgram({"--headless", "--screenshot", "frame.png", level}, dir.path());
    ASSERT_EQ(headless.status, ExitNormal) << headless.err;
    test::Png frame;
    std::string error;
    ASSERT_TRUE(test::readPng(dir.file("frame.png"), frame, error)) << error;
    const std::string openbox = findTool("openbox");
    for (const bool withManager : {false, true}) {
        SCOPED_TRACE(withManager ? "with openbox" : "without a window manager");
        test::ChildProcess manager;
        if (withManager) {
            if (openbox.empty()) {
                GTEST_SKIP() << "openbox is not installed (scripts/setup.sh installs it)";
            }
            ASSERT_TRUE(manager.start({openbox}, dir.path(), environment()));
            ASSERT_TRUE(waitUntil([&] { return x.hasWindowManager() || !manager.running(); }, 30))
                << manager.errors();
            ASSERT_TRUE(manager.running()) << manager.errors();
        }
        std::filesystem::remove(dir.file("window.jsonl"));
        test::ChildProcess program;
        const WindowId window = startProgram(program, {level, "--stats", "window.jsonl"});
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(settle(5));
        x.focus(window);
        EXPECT_EQ(x.geometry(window).width, 640);
        EXPECT_EQ(x.geometry(window).height, 400);

        xdotool({"key", "alt+Return"});
        const test::XServer::Geometry screen{0, 0, 1600, 1000};
        ASSERT_TRUE(waitUntil([&] { return x.geometry(window) == screen; }, 20))
            << "the window is " << x.geometry(window).width << " x " << x.geometry(window).height << " at "
            << x.geometry(window).x << ", " << x.geometry(window).y;
        // 1600 x 1000 holds the picture twice over: 1280 x 800 in the middle, black around it.
        test::Png shown;
        EXPECT_TRUE(waitUntil(
            [&] {
                shown = x.captureScreen();
                return differences(shown, frame, 2, 160, 100) == 0;
            },
            20))
            << differences(shown, frame, 2, 160, 100) << " pixels of the 2x picture differ";
        EXPECT_EQ(litOutside(shown, 160, 100, 1280, 800, 2), 0) << "the bars are black";

        xdotool({"key", "alt+Return"});
        ASSERT_TRUE(waitUntil(
            [&] {
                const test::XServer::Geometry back = x.geometry(window);
                return back.width == 640 && back.height == 400;
            },
            20))
            << "the window is " << x.geometry(window).width << " x " << x.geometry(window).height;
        EXPECT_TRUE(waitUntil([&] { return differences(x.capture(window), frame, 1) == 0; }, 20))
            << differences(x.capture(window), frame, 1)
            << " pixels of the 1x window differ from the headless frame";
        x.close(window);
        EXPECT_EQ(program.wait(30000), ExitNormal) << program.errors();
        manager.stop();
    }
}

TEST_F(WindowHostOnXvfb, ASizedWindowShowsThatPictureZoomedByTheScale) {
    // --size chooses the picture the engine renders; --scale zooms the window around it.
    test::ChildProcess program;
    const WindowId window =
        startProgram(program, {level, "--size", "320x200", "--scale", "3", "--stats", "window.jsonl"});
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(settle(5));
    const test::Png shown = x.capture(window);
    x.close(window);
    EXPECT_EQ(program.wait(30000), ExitNormal) << program.errors();
    ASSERT_EQ(shown.width, 960);
    ASSERT_EQ(shown.height, 600);
    const test::RunResult headless =
        test::runProgram({"--headless", "--size", "320x200", "--screenshot", "frame.png", level}, dir.path());
    ASSERT_EQ(headless.status, ExitNormal) << headless.err;
    test::Png frame;
    std::string error;
    ASSERT_TRUE(test::readPng(dir.file("frame.png"), frame, error)) << error;
    ASSERT_EQ(frame.width, 320);
    EXPECT_EQ(differences(shown, frame, 3), 0);
}

TEST_F(WindowHostOnXvfb, EscapeUnderMouseLookFirstGivesTheMouseBackThenQuits) {
    test::ChildProcess program;
    const WindowId window = startProgram(program, {level, "--stats", "window.jsonl"});
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(waitUntil([&] { return stats().size() >= 2; }, 20));
    x.focus(window);
    xdotool({"mousemove", "--window", std::to_string(window), "320", "200"}); // the click lands in the picture
    xdotool({"click", "1"});
    ASSERT_TRUE(
        waitUntil([&] { return stats().back().find("\"mouseLook\":true") != std::string::npos; }, 20));
    xdotool({"key", "Escape"});
    EXPECT_TRUE(
        waitUntil([&] { return stats().back().find("\"mouseLook\":false") != std::string::npos; }, 20));
    const std::size_t frames = stats().size();
    EXPECT_TRUE(waitUntil([&] { return stats().size() >= frames + 5; }, 20)) << "the window still runs";
    EXPECT_TRUE(program.running()) << program.errors();
    xdotool({"key", "Escape"});
    EXPECT_EQ(program.wait(30000), ExitNormal) << program.errors();
}

// Unmapped (as a window manager hides a minimized window), the window draws nothing; mapped again
// it goes on from the frame it showed.
TEST_F(WindowHostOnXvfb, AHiddenWindowDrawsNoFrameAndGoesOnWhenShown) {
    test::ChildProcess program;
    const WindowId window = startProgram(program, {level, "--stats", "window.jsonl"});
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(waitUntil([&] { return stats().size() >= 5; }, 20)) << program.errors();
    xdotool({"windowunmap", "--sync", std::to_string(window)});
    // Once the program has seen the window go (the frames stop), none is drawn for a second.
    std::size_t hidden = 0;
    ASSERT_TRUE(framesStop(hidden)) << "the frames go on while the window is hidden";
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(stats().size(), hidden) << "frames were drawn while the window was hidden";
    xdotool({"windowmap", "--sync", std::to_string(window)});
    EXPECT_TRUE(waitUntil([&] { return stats().size() >= hidden + 5; }, 20)) << program.errors();
    EXPECT_EQ(test::statsNumber(stats()[hidden], "frame"), hidden + 1) << "the frames go on in order";
    x.close(window);
    EXPECT_EQ(program.wait(30000), ExitNormal) << program.errors();
}

// Where the test's settings live (XDG_CONFIG_HOME is the test's folder).
std::string settingsIn(const test::TempDir& dir) {
    return dir.file("quarnel/settings.toml");
}

TEST_F(WindowHostOnXvfb, SettingsChangedInTheWindowAreThereAtTheNextRun) {
    {
        test::ChildProcess program;
        const WindowId window = startProgram(program, {level, "--stats", "window.jsonl"});
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(waitUntil([&] { return stats().size() >= 3; }, 20)) << program.errors();
        x.focus(window);
        xdotool({"key", "F7"});
        xdotool({"key", "F7"});
        xdotool({"key", "F4"});
        ASSERT_TRUE(waitUntil([&] { return test::readFile(settingsIn(dir)).find("light_maps = false") !=
                                           std::string::npos; },
                              20))
            << program.errors();
        x.close(window);
        EXPECT_EQ(program.wait(30000), ExitNormal) << program.errors();
    }
    const std::string saved = test::readFile(settingsIn(dir));
    EXPECT_NE(saved.find("brightness = 2\n"), std::string::npos) << saved;
    std::filesystem::remove(dir.file("window.jsonl"));
    test::ChildProcess program;
    const WindowId window = startProgram(program, {level, "--stats", "window.jsonl"});
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(waitUntil([&] { return stats().size() >= 3; }, 20)) << program.errors();
    x.close(window);
    EXPECT_EQ(program.wait(30000), ExitNormal) << program.errors();
    EXPECT_EQ(test::statsNumber(stats().front(), "brightness"), 2.0) << "the first frame has the saved step";
    EXPECT_EQ(test::readFile(settingsIn(dir)), saved) << "nothing changed, nothing written";
}

TEST_F(WindowHostOnXvfb, WalkForwardReboundToUpWalksWithUpAndADamagedFileStaysAsItWas) {
    std::filesystem::create_directories(dir.file("quarnel"));
    const std::string text = "[keys]\nwalk_forward = \"Up\"\nlook_up = \"Upp\"\n";
    test::writeFile(settingsIn(dir), text);
    test::ChildProcess program;
    const WindowId window = startProgram(program, {level, "--stats", "window.jsonl"});
    ASSERT_NE(window, 0u);
    x.focus(window);
    xdotool({"keydown", "Up"});
    const bool walked = waitUntil(
        [&] {
            const auto position = test::statsVector(stats().back(), "position");
            return position && (*position)[2] > 0.0;
        },
        20);
    xdotool({"keyup", "Up"});
    ASSERT_TRUE(walked) << "Up did not walk: " << stats().back();
    EXPECT_EQ(test::statsVector(stats().back(), "viewDirection"), test::statsVector(stats().front(), "viewDirection"))
        << "Up no longer tilts the view";
    xdotool({"key", "F1"}); // a change that would be saved into a sound file
    ASSERT_TRUE(settle(5));
    x.close(window);
    EXPECT_EQ(program.wait(30000), ExitNormal) << program.errors();
    EXPECT_NE(program.errors().find(settingsIn(dir) + ":3:11: warning: 'Upp' names no key"), std::string::npos)
        << program.errors();
    EXPECT_EQ(test::readFile(settingsIn(dir)), text) << "a damaged file is never written";
}

// Rows near the bottom of the picture that differ between two captures: where messages are drawn.
int bottomDifferences(const test::Png& a, const test::Png& b) {
    int differ = 0;
    for (int y = 340; y < 400; ++y) {
        for (int x = 1; x < 640; ++x) {
            differ += a.at(x, y) != b.at(x, y);
        }
    }
    return differ;
}

TEST_F(WindowHostOnXvfb, PPausesWithAMessageAndF12SaysWhichFileItWrote) {
    // A compiled source: it has the font the messages are written in.
    test::writeFile(dir.file("room.toml"), watchedSource("#a0a0a0"));
    writeFloor(dir.file("floor.png"), 40, 40, 40);
    test::ChildProcess program;
    const WindowId window =
        startProgram(program, {dir.file("room.toml"), "--stats", "window.jsonl"}, "Quarnel \u2014 room");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(settle(5));
    x.focus(window);
    const test::Png running = x.capture(window);
    xdotool({"key", "p"});
    // Paused: the frames stop, the last one with the message over it.
    std::size_t frames = 0;
    ASSERT_TRUE(framesStop(frames)) << "the frames go on after P";
    const test::Png paused = x.capture(window);
    EXPECT_GT(bottomDifferences(paused, running), 50) << "the picture says it is paused";
    xdotool({"key", "F12"});
    EXPECT_TRUE(waitUntil([&] { return test::fileExists(dir.file("quarnel-0001.png")); }, 20));
    test::Png saying;
    EXPECT_TRUE(waitUntil(
        [&] {
            saying = x.capture(window);
            return bottomDifferences(saying, paused) > 50;
        },
        20))
        << "the screenshot's file is named over the picture";
    // A second later the paused message is back, and P goes on.
    EXPECT_TRUE(waitUntil([&] { return bottomDifferences(x.capture(window), paused) == 0; }, 20));
    EXPECT_LE(stats().size(), frames + 3) << "only frames to show the messages are drawn while paused";
    xdotool({"key", "p"});
    EXPECT_TRUE(waitUntil([&] { return stats().size() > frames + 20; }, 20)) << "P goes on";
    x.close(window);
    EXPECT_EQ(program.wait(30000), ExitNormal) << program.errors();
}

TEST_F(WindowHostOnXvfb, PlayingARecordingReachesItsLastPositionAsTheHeadlessReplayDoes) {
    test::writeFile(dir.file("walk.txt"), "3 W down\n40 W up\n41 D down\n60 D up\n70 end\n");
    const test::RunResult replay = test::runProgram(
        {"--headless", "--input", "walk.txt", "--stats", "replay.jsonl", level}, dir.path());
    ASSERT_EQ(replay.status, ExitNormal) << replay.err;
    test::ChildProcess program;
    const WindowId window = startProgram(program, {level, "--play", "walk.txt", "--stats", "window.jsonl"});
    ASSERT_NE(window, 0u);
    x.focus(window);
    xdotool({"key", "s"}); // the player's keys do not reach the engine while a script plays
    std::size_t frames = 0;
    ASSERT_TRUE(waitUntil([&] { return framesStop(frames) && frames >= 70; }, 30)) << program.errors();
    x.close(window);
    EXPECT_EQ(program.wait(30000), ExitNormal) << program.errors();
    const std::vector<std::string> played = stats();
    const std::vector<std::string> replayed = test::readLines(dir.file("replay.jsonl"));
    ASSERT_EQ(played.size(), replayed.size());
    EXPECT_EQ(played, replayed) << "the same frames on the same virtual clock";
    EXPECT_NE(test::statsVector(played.back(), "position"), test::statsVector(played.front(), "position"));
}

TEST_F(WindowHostOnXvfb, ClosingTheWindowEndsWithZero) {
    test::ChildProcess program;
    const WindowId window = startProgram(program, {level, "--stats", "window.jsonl"});
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(waitUntil([&] { return stats().size() >= 2; }, 20));
    x.close(window);
    EXPECT_EQ(program.wait(30000), ExitNormal) << program.errors();
}

TEST_F(WindowHostOnXvfb, AMissingLevelShowsTheErrorBoxAndEndsWith255) {
    test::ChildProcess program;
    ASSERT_TRUE(program.start({test::programPath(), dir.file("missing.dat")}, dir.path(), environment()));
    WindowId box = 0;
    ASSERT_TRUE(waitUntil([&] { return (box = x.find("ERROR")) != 0 || !program.running(); }, 30))
        << program.errors();
    ASSERT_NE(box, 0u) << "no message box; the program said: " << program.errors();
    EXPECT_TRUE(program.running()) << "the box waits for OK";
    x.focus(box);
    xdotool({"key", "Return"});
    EXPECT_EQ(program.wait(30000), ExitMissingFile);
    EXPECT_EQ(program.errors().rfind("Map file not found:\n" + dir.file("missing.dat") + "\n", 0), 0u)
        << program.errors();
    EXPECT_EQ(x.find("Quarnel \u2014 missing"), 0u);
}

// Two rooms side by side, west and east, joined by a doorway; the camera in the east room. The
// zones are listed west first or east first: their ids are their places in the list.
std::string twoRooms(bool eastFirst) {
    const std::string west = "[[zones]]\nname = \"west\"\nbox = [-512, -256, 0, 256]\nceiling = 256\n"
                             "material = \"stone\"\n\n";
    const std::string east = "[[zones]]\nname = \"east\"\nbox = [0, -256, 512, 256]\nceiling = 256\n"
                             "material = \"stone\"\n\n";
    return "[[textures]]\nname = \"stone\"\ngenerator = \"bricks\"\nsize = [64, 64]\n\n"
           "[[materials]]\nname = \"portal\"\ntextures = [\"stone\"]\n\n"
           "[[materials]]\nname = \"stone\"\ntextures = [\"stone\"]\n\n" +
           (eastFirst ? east + west : west + east) +
           "[[openings]]\nzones = [\"west\", \"east\"]\nat = [0, 0]\nwidth = 128\nheight = 160\n\n"
           "[camera]\nzone = \"east\"\nposition = [300, 0]\neye_height = 64\nyaw = 90\n";
}

TEST_F(WindowHostOnXvfb, WatchKeepsTheCameraInItsZoneByNameWhenTheZonesAreReordered) {
    const std::string source = dir.file("rooms.toml");
    test::writeFile(source, twoRooms(false));
    test::ChildProcess program;
    const WindowId window =
        startProgram(program, {"--watch", source, "--stats", "window.jsonl"}, "Quarnel \u2014 rooms");
    ASSERT_NE(window, 0u) << program.errors();
    x.focus(window);
    ASSERT_EQ(test::statsNumber(stats().back(), "zone"), 2.0) << stats().back(); // east, listed second
    // Walk a little within the east room, so that the level's own camera would show.
    xdotool({"keydown", "w"});
    const std::string start = placeOf(stats().back());
    const bool walked = waitUntil([&] { return placeOf(stats().back()) != start; }, 20);
    xdotool({"keyup", "w"});
    ASSERT_TRUE(walked) << program.errors();
    ASSERT_TRUE(settle(10));
    const auto before = test::statsVector(stats().back(), "position");
    ASSERT_TRUE(before);

    test::writeFile(source, twoRooms(true)); // east now listed first: zone 1
    ASSERT_TRUE(waitUntil([&] { return program.errors().find("quarnel: reloaded ") != std::string::npos; }, 30))
        << program.errors();
    ASSERT_TRUE(settle(10));
    EXPECT_EQ(test::statsNumber(stats().back(), "zone"), 1.0) << stats().back();
    EXPECT_EQ(test::statsVector(stats().back(), "position"), before) << stats().back();
    EXPECT_GT(test::statsNumber(stats().back(), "visibleTiles").value_or(0.0), 0.0) << "the room, not the void";
    xdotool({"key", "Escape"});
    EXPECT_EQ(program.wait(30000), ExitNormal) << program.errors();
}

TEST_F(WindowHostOnXvfb, WatchOnABrokenSourceOpensWithTheErrorAndLoadsAtTheFirstGoodSave) {
    const std::string source = dir.file("room.toml");
    test::writeFile(source, watchedSource("#a0a0a0") + "\n[[zones]]\nname = \"room\"\nbox = [0, 0, 1]\n");
    writeFloor(dir.file("floor.png"), 40, 40, 40);
    test::ChildProcess program;
    const WindowId window =
        startProgram(program, {"--watch", source, "--stats", "window.jsonl"}, "Quarnel \u2014 room");
    ASSERT_NE(window, 0u) << program.errors();
    EXPECT_NE(program.errors().find(source + ":"), std::string::npos) << program.errors();
    ASSERT_TRUE(settle(5));
    EXPECT_EQ(test::statsNumber(stats().back(), "visibleTiles"), 0.0) << "no level yet";
    const test::Png broken = x.capture(window);

    test::writeFile(source, watchedSource("#a0a0a0"));
    ASSERT_TRUE(waitUntil([&] { return program.errors().find("quarnel: reloaded ") != std::string::npos; }, 30))
        << program.errors();
    ASSERT_TRUE(settle(10));
    EXPECT_GT(test::statsNumber(stats().back(), "visibleTiles").value_or(0.0), 0.0) << stats().back();
    const test::Png loaded = x.capture(window);
    xdotool({"key", "Escape"});
    EXPECT_EQ(program.wait(30000), ExitNormal) << program.errors();

    if (!test::engineDraws()) {
        GTEST_SKIP() << test::waitsForRenderer << " (the picture checks of this test)";
    }
    // The error is written over the bottom rows of the empty picture.
    int lit = 0;
    for (int y = 340; y < 400; ++y) {
        for (int x = 1; x < 640; ++x) {
            lit += broken.at(x, y) != std::array<std::uint8_t, 3>{0, 0, 0};
        }
    }
    EXPECT_GT(lit, 100);
    EXPECT_GT(differences(loaded, broken, 1), 10000) << "the level is on screen";
}

TEST_F(WindowHostOnXvfb, ALevelCutShortShowsTheErrorBoxAndEndsWith254) {
    const std::vector<std::uint8_t> whole = test::bytesOf(test::testLevel());
    test::writeFile(dir.file("cut.dat"), std::string(whole.begin(), whole.begin() + 802));
    test::ChildProcess program;
    ASSERT_TRUE(program.start({test::programPath(), dir.file("cut.dat")}, dir.path(), environment()));
    WindowId box = 0;
    ASSERT_TRUE(waitUntil([&] { return (box = x.find("ERROR")) != 0 || !program.running(); }, 30))
        << program.errors();
    ASSERT_NE(box, 0u) << "no message box; the program said: " << program.errors();
    x.focus(box);
    xdotool({"key", "Return"});
    EXPECT_EQ(program.wait(30000), ExitBadLevel);
    EXPECT_NE(program.errors().find("Level could not be loaded: " + dir.file("cut.dat") +
                                    ": cut short in section materials at byte 802\n"),
              std::string::npos)
        << program.errors();
    EXPECT_EQ(x.find("Quarnel \u2014 cut"), 0u);
}

TEST_F(WindowHostOnXvfb, ALevelCutShortAfterItsZonesIsToldInABoxAndThenPlays) {
    // The last byte gone: the level has its zones and plays, without what the cut took.
    const std::vector<std::uint8_t> whole = test::bytesOf(test::testLevel());
    test::writeFile(dir.file("level.dat"), std::string(whole.begin(), whole.end() - 1));
    test::ChildProcess program;
    ASSERT_TRUE(program.start({test::programPath(), dir.file("level.dat"), "--stats", "window.jsonl"}, dir.path(),
                              environment()));
    WindowId box = 0;
    ASSERT_TRUE(waitUntil([&] { return (box = x.find("WARNING")) != 0 || !program.running(); }, 30))
        << program.errors();
    ASSERT_NE(box, 0u) << "no message box; the program said: " << program.errors();
    EXPECT_EQ(x.find("Quarnel \u2014 level"), 0u) << "the box comes before the window";
    x.focus(box);
    xdotool({"key", "Return"});
    WindowId window = 0;
    ASSERT_TRUE(waitUntil([&] { return (window = x.find("Quarnel \u2014 level")) != 0 || !program.running(); }, 30))
        << program.errors();
    ASSERT_NE(window, 0u) << program.errors();
    EXPECT_TRUE(waitUntil([&] { return stats().size() > 5; }, 30)) << "the level plays";
    x.close(window);
    EXPECT_EQ(program.wait(30000), ExitNormal) << program.errors();
}

TEST(WindowHost, WithoutADisplayItSaysSoInOneLineAndSuggestsHeadless) {
    test::TempDir dir;
    test::writeLevel(test::testLevel(), dir.file("level.dat"));
    test::EnvChanges env = windowEnvironment(std::nullopt);
    env.push_back({"TEMP", dir.path()});
    const test::RunResult result = test::runProgram({dir.file("level.dat")}, dir.path(), env);
    ASSERT_TRUE(result.status);
    EXPECT_NE(*result.status, 0);
    // Said before anything is baked: neither the terminal nor the log file tells of a bake.
    EXPECT_EQ(result.err.find("calcLightMaps"), std::string::npos) << result.err;
    EXPECT_EQ(test::readFile(dir.file("quarnel.txt")).find("calcLightMaps"), std::string::npos);
    // One line of its own among the engine's log lines (which start "INFO: " or "ERROR: ").
    std::vector<std::string> lines;
    std::istringstream text(result.err);
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("INFO: ", 0) != 0 && line.rfind("ERROR: ", 0) != 0) {
            lines.push_back(line);
        }
    }
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_NE(lines[0].find("display"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("--headless"), std::string::npos) << lines[0];
}

// The environment of a desktop session without any display: nothing tells SDL which driver to
// use, and no X server, Wayland compositor or runtime folder can be found.
const test::EnvChanges noDisplay = {{"DISPLAY", std::nullopt},         {"WAYLAND_DISPLAY", std::nullopt},
                                    {"WAYLAND_SOCKET", std::nullopt},  {"XDG_RUNTIME_DIR", std::nullopt},
                                    {"SDL_VIDEODRIVER", std::nullopt}, {"ASAN_OPTIONS", "detect_leaks=0"}};

TEST(WindowHost, WithNoDisplayAtAllItEndsAtOnceWithOneLineAndStatus1) {
    test::TempDir dir;
    test::writeLevel(test::testLevel(), dir.file("level.dat"));
    test::ChildProcess program;
    ASSERT_TRUE(program.start({test::programPath(), dir.file("level.dat")}, dir.path(), noDisplay));
    // Not a speed figure: SDL's fallback driver would run on for ever without a window.
    const std::optional<int> status = program.wait(1000);
    program.stop();
    ASSERT_TRUE(status) << "still running a second later: " << program.errors();
    EXPECT_EQ(*status, ExitFailure);
    std::vector<std::string> lines;
    std::istringstream text(program.errors());
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("INFO: ", 0) != 0 && line.rfind("ERROR: ", 0) != 0) {
            lines.push_back(line);
        }
    }
    ASSERT_EQ(lines.size(), 1u) << program.errors();
    EXPECT_NE(lines[0].find("display"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("--headless"), std::string::npos) << lines[0];
}

TEST(WindowHost, ADriverThatShowsNothingRunsWhenTheUserAsksForIt) {
    test::TempDir dir;
    test::writeLevel(test::testLevel(), dir.file("level.dat"));
    test::EnvChanges env = noDisplay;
    env.push_back({"SDL_VIDEODRIVER", "offscreen"}); // the later change wins
    test::ChildProcess program;
    ASSERT_TRUE(program.start({test::programPath(), "--stats", "window.jsonl", dir.file("level.dat")},
                              dir.path(), env));
    EXPECT_TRUE(waitUntil(
        [&] { return test::readLines(dir.file("window.jsonl")).size() >= 3 || !program.running(); }, 30))
        << program.errors();
    EXPECT_TRUE(program.running()) << program.errors();
    ::kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.wait(30000), ExitNormal) << program.errors();
}

TEST(WindowHost, AMessageBoxThatCannotBeShownWaitsForNothing) {
    test::TempDir dir;
    test::ChildProcess program;
    test::EnvChanges env = noDisplay;
    env.push_back({"DISPLAY", ":9999"}); // no server there
    ASSERT_TRUE(program.start({test::programPath(), dir.file("missing.dat")}, dir.path(), env));
    EXPECT_EQ(program.wait(30000), ExitMissingFile) << program.errors();
    const std::string errors = program.errors();
    EXPECT_EQ(errors.rfind("Map file not found:\n" + dir.file("missing.dat") + "\n", 0), 0u) << errors;
    EXPECT_NE(errors.find("no message box could be shown"), std::string::npos) << errors;
}

} // namespace
} // namespace quarnel
