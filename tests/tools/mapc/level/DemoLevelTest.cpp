#include "CompileHelpers.h"

#include "animation/AnimationManager.h"
#include "base/Clock.h"
#include "base/VirtualTimeSource.h"
#include "engine/Action.h"
#include "engine/Camera.h"
#include "engine/Canvas3D.h"
#include "engine/Engine.h"
#include "engine/EngineIO.h"
#include "levelfile/MapWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include "levelfile/LevelReader.h"
#include "mapc/level/Decompiler.h"
#include "raster/SpanKernel.h"
#include "world/Map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quarnel::test {
namespace {

// Runs the engine without a window on a compiled level: frames are rendered into the facade's
// frame buffer while a virtual clock moves 10 ms per frame.
class HeadlessRun : public ::testing::Test {
protected:
    void SetUp() override { Clock::setSource(&clock); }
    void TearDown() override {
        canvas.reset();
        Clock::setSource(nullptr);
    }

    void start(const LevelData& level) {
        const std::string path = dir.file("Map.dat");
        std::string error;
        ASSERT_TRUE(MapWriter().writeFile(level, path, &error)) << error;
        canvas.reset(Canvas3D::instance());
        ASSERT_TRUE(canvas->loadLevel(path.c_str()));
        canvas->resize(Canvas3D::pictureWidthPixels, Canvas3D::pictureHeightPixels);
        frame();
    }
    void frame() {
        clock.advanceMs(10);
        canvas->renderFrame();
    }
    Camera& camera() { return *canvas->getEngine()->getCamera(); }
    // Compiles the source, starts a new canvas on it and walks forward for `frames` frames.
    void walkIn(const std::string& source, int frames) {
        const Compiled compiled = compileText(source);
        ASSERT_TRUE(compiled.ok) << compiled.diagnostics.format();
        canvas.reset();
        start(compiled.level);
        canvas->keyEvent(Key::W, true);
        for (int i = 0; i < frames; ++i) {
            frame();
        }
    }

    VirtualTimeSource clock{1000};
    TempDir dir;
    std::unique_ptr<Canvas3D> canvas;
};

// Two rooms joined by a doorway, the east one with its floor 24 higher.
const std::string TwoRooms =
    basicTextures() + zoneSection("west", "[-512, -256, 0, 256]") +
    zoneSection(
        "east", "[0, -256, 512, 256]", "floor = 24\nceiling = 280",
        R"(stairs = [{ box = [0, -256, 64, 256], towards = "-x", steps = 1, rise = 0.5, bottom = 24 }])") +
    openingSection("west", "east", "[0, 0]", 128, "height = 160");
// The camera in the west room, looking east at the doorway.
const std::string WestCamera = cameraSection("west", "[-300, 0]", "eye_height = 64\nyaw = -90");

TEST_F(HeadlessRun, TheCameraWalksThroughAPortalIntoTheNextRoom) {
    const Compiled compiled = compileText(TwoRooms + WestCamera);
    ASSERT_TRUE(compiled.ok) << compiled.diagnostics.format();
    start(compiled.level);
    ASSERT_EQ(camera().currentZone, 1);
    canvas->keyEvent(Key::W, true);
    int frames = 0;
    while (camera().currentZone == 1 && frames < 100) {
        frame();
        ++frames;
    }
    EXPECT_EQ(camera().currentZone, 2)
        << "after " << frames << " frames the camera is at " << camera().position.x;
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    // In the east room, on its higher floor, the eye height above it (give or take the bob).
    EXPECT_GT(camera().position.x, 0.0f);
    EXPECT_NEAR(camera().position.y, 24.0f + 64.0f, 1.01f);
}

TEST_F(HeadlessRun, WalkingTowardsSlidingDoorsOpensThemAndLetsTheCameraThrough) {
    const Compiled compiled =
        compileText(basicTextures() + textureSection("door", "door", "[128, 128]") +
                    zoneSection("west", "[-768, -256, 0, 256]") + zoneSection("east", "[0, -256, 512, 256]") +
                    openingSection("west", "east", "[0, 0]", 192,
                                   "height = 160\ndoor = { type = \"sliding\", material = \"door\" }") +
                    cameraSection("west", "[-600, 0]", "eye_height = 64\nyaw = -90"));
    ASSERT_TRUE(compiled.ok) << compiled.diagnostics.format();
    start(compiled.level);
    canvas->keyEvent(Key::W, true);
    bool opened = false;
    int frames = 0;
    while (camera().currentZone == 1 && frames < 2000) {
        frame();
        ++frames;
        for (const auto& animation : AnimationManager::instance()->animations) {
            opened = opened || animation->running != 0;
        }
    }
    EXPECT_TRUE(opened);
    EXPECT_EQ(camera().currentZone, 2);
}

TEST_F(HeadlessRun, AClosedDoorStopsTheCameraShortOfThePortal) {
    // The door never opens: its kinds are not free to trigger because the level has no
    // animation records for them, so the leaves stay where they are.
    const Compiled compiled = compileText(TwoRooms + WestCamera);
    ASSERT_TRUE(compiled.ok);
    LevelData level = compiled.level;
    // A wall right in front of the opening, on the west side: the camera must stop at it.
    TileRecord wall = level.zones[0].tiles.back();
    ASSERT_EQ(wall.kind, 3);
    wall.kind = 2;
    wall.materialId = 1;
    for (VertexRecord& v : wall.vertices) {
        v.x -= 1.0;
    }
    level.zones[0].tiles.insert(level.zones[0].tiles.begin(), wall);
    start(level);
    canvas->keyEvent(Key::W, true);
    for (int i = 0; i < 40; ++i) {
        frame();
    }
    EXPECT_EQ(camera().currentZone, 1);
    EXPECT_LT(camera().position.x, -1.0f - 29.0f + 20.0f);
}

// A long room, 512 units deep ahead of the camera, with the eye 112 above the floor, and the
// camera looking along +z at the given pitch (degrees, up positive).
std::string longRoom(int pitch, const std::string& more = "") {
    return basicTextures() + zoneSection("hall", "[-256, -256, 256, 512]", "ceiling = 400", more) +
           cameraSection("hall", "[0, 0]", "eye_height = 112\nyaw = 0\npitch = " + std::to_string(pitch));
}

TEST_F(HeadlessRun, TheFarWallStopsAWalkAtTheSamePlaceAtEveryPitch) {
    float levelStop = 0.0f;
    for (const int pitch : {0, -60, -45, -30, -15, -5, 5, 15, 30, 45, 60}) {
        SCOPED_TRACE("pitch " + std::to_string(pitch));
        walkIn(longRoom(pitch), 60);
        EXPECT_EQ(camera().position.x, 0.0f);
        EXPECT_LT(camera().position.z, 512.0f - 10.0f); // short of the wall, whatever the tilt
        if (pitch == 0) {
            levelStop = camera().position.z;
        } else {
            EXPECT_EQ(camera().position.z, levelStop);
        }
    }
    EXPECT_GT(levelStop, 400.0f); // it walked there
}

TEST_F(HeadlessRun, TheEyeStaysItsHeightAboveTheFloorWithTheViewTilted) {
    // Walking backwards does not bob: the eye is exactly at its height after every step.
    const Compiled compiled = compileText(longRoom(30));
    ASSERT_TRUE(compiled.ok) << compiled.diagnostics.format();
    start(compiled.level);
    ASSERT_NEAR(camera().viewDirection.y, 0.5f, 1e-6);
    canvas->keyEvent(Key::S, true);
    for (int i = 0; i < 5; ++i) {
        frame();
        EXPECT_NEAR(camera().position.y, 112.0f, 1e-3) << "frame " << i + 1;
    }
    EXPECT_LT(camera().position.z, -90.0f); // it walked
}

TEST_F(HeadlessRun, AStairIsClimbedToTheTopAtEveryPitch) {
    // Eight steps rising 192 over 192 units ahead of the camera, then a landing at their top up to
    // the room's far wall.
    const std::string stairs =
        R"(stairs = [{ box = [-128, 0, 128, 192], towards = "+z", steps = 8, rise = 192 }])"
        "\n"
        R"(blocks = [{ box = [-128, 192, 128, 512], height = 192 }])";
    for (const int pitch : {-60, -45, -30, -15, -5, 0, 5, 15, 30, 45, 60}) {
        SCOPED_TRACE("pitch " + std::to_string(pitch));
        walkIn(longRoom(pitch, stairs), 40);
        EXPECT_GT(camera().position.z, 400.0f);
        EXPECT_NEAR(camera().position.y - camera().bobOffset, 192.0f + 112.0f, 1e-3);
    }
}

// The demo level, compiled once for all the tests that look at it.
class DemoLevel : public ::testing::Test {
protected:
    static void SetUpTestSuite() { compiled = new Compiled(compileFile(QUARNEL_DEMO_LEVEL)); }
    static void TearDownTestSuite() {
        delete compiled;
        compiled = nullptr;
    }
    static const LevelData& level() { return compiled->level; }

    static Compiled* compiled;
};

Compiled* DemoLevel::compiled = nullptr;

TEST_F(DemoLevel, CompilesWithoutErrorsOrWarnings) {
    EXPECT_TRUE(compiled->ok);
    EXPECT_EQ(compiled->diagnostics.format(), "");
}

TEST_F(DemoLevel, LoadsThroughTheEngineWithoutAProblem) {
    ASSERT_TRUE(compiled->ok);
    const std::vector<std::uint8_t> bytes = MapWriter().write(level());
    std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
    LogCapture log;
    ASSERT_TRUE(EngineIO::instance()->load(bytes.data(), bytes.size()));
    EXPECT_EQ(log.errors(), std::vector<std::string>{});
    EXPECT_EQ(Map::instance()->zones.size(), level().zones.size());
}

TEST_F(DemoLevel, ShowsEveryFeatureOfTheEngine) {
    ASSERT_TRUE(compiled->ok);
    const LevelData& demo = level();
    EXPECT_GE(demo.zones.size(), 6u);
    std::set<std::int32_t> particleKinds, animationKinds;
    for (const ParticleSystemRecord& system : demo.particleSystems) {
        particleKinds.insert(system.kind);
    }
    EXPECT_EQ(particleKinds, (std::set<std::int32_t>{2, 3, 4, 5, 6, 7}));
    for (const AnimationRecord& animation : demo.animations) {
        animationKinds.insert(animation.kind);
    }
    EXPECT_EQ(animationKinds.count(30), 1u);                                   // the tumbling object
    EXPECT_EQ(animationKinds.count(14), 1u);                                   // the raising gate
    EXPECT_TRUE(animationKinds.count(1) == 1 && animationKinds.count(2) == 1); // the sliding pair

    bool skyWithoutCeiling = false, shifting = false, flipBook = false, window = false, slope = false;
    std::set<double> floorHeights;
    for (const ZoneRecord& zone : demo.zones) {
        // A ceiling: tiles at the zone's top, seen from below.
        double top = -1e300;
        for (const TileRecord& tile : zone.tiles) {
            for (const VertexRecord& v : tile.vertices) {
                top = std::max(top, v.y);
            }
        }
        bool ceiling = false;
        for (const TileRecord& tile : zone.tiles) {
            const mapc::V3 a = positionOf(tile.vertices[0]);
            const mapc::V3 n = mapc::normalized(
                mapc::cross(positionOf(tile.vertices[2]) - a, positionOf(tile.vertices[1]) - a));
            ceiling = ceiling || (n.y > 0.99 && a.y >= top - 1e-6);
            shifting = shifting || tile.shiftMode != 0;
            const MaterialRecord& material = demo.materials[std::size_t(tile.materialId)];
            flipBook = flipBook || material.textureIndices.size() > 1;
            window = window || (tile.kind == 3 && tile.materialId != 0 &&
                                demo.textures[std::size_t(material.textureIndices[0])].colorKey >= 0);
            if (tile.kind == 1) {
                slope = slope || std::fabs(n.y) < 0.999;
                floorHeights.insert(a.y);
            }
        }
        skyWithoutCeiling = skyWithoutCeiling || (zone.skyVisible && !ceiling);
    }
    EXPECT_TRUE(skyWithoutCeiling);
    EXPECT_TRUE(shifting);
    EXPECT_TRUE(flipBook);
    EXPECT_TRUE(window);
    EXPECT_TRUE(slope);
    EXPECT_GE(floorHeights.size(), 4u);
    // A zone lit by several shadow-casting lights.
    std::size_t shadowLights = 0;
    for (const ZoneLightRecord& entry : demo.lightZones) {
        std::size_t count = 0;
        for (const LightRecord& light : entry.lights) {
            count += light.castsShadows != 0;
        }
        shadowLights = std::max(shadowLights, count);
    }
    EXPECT_GE(shadowLights, 4u);
}

TEST_F(DemoLevel, EveryDrawnTileLiesWithinItsTexture) {
    ASSERT_TRUE(compiled->ok);
    const LevelData& demo = level();
    std::size_t checked = 0;
    for (const ZoneRecord& zone : demo.zones) {
        for (const TileRecord& tile : zone.tiles) {
            if (tile.kind == 3 && tile.materialId == 0) {
                continue; // never drawn
            }
            expectWithinTexture(demo, tile);
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000u);
}

TEST_F(DemoLevel, DecompilingAndCompilingGivesTheSameBytes) {
    ASSERT_TRUE(compiled->ok);
    const std::vector<std::uint8_t> bytes = MapWriter().write(level());
    TempDir dir;
    std::string error;
    LevelData read;
    ASSERT_TRUE(LevelReader().read(bytes.data(), bytes.size(), read, &error)) << error;
    ASSERT_TRUE(mapc::Decompiler::decompile(read, dir.path().string(), &error)) << error;
    const Compiled again = compileFile(dir.file("level.toml"));
    ASSERT_TRUE(again.ok) << again.diagnostics.format();
    EXPECT_TRUE(MapWriter().write(again.level) == bytes);
}

TEST_F(DemoLevel, CompilingAgainGivesTheSameBytes) {
    ASSERT_TRUE(compiled->ok);
    const Compiled again = compileFile(QUARNEL_DEMO_LEVEL);
    ASSERT_TRUE(again.ok);
    EXPECT_TRUE(MapWriter().write(again.level) == MapWriter().write(level()));
}

class DemoWalk : public HeadlessRun {};

TEST_F(DemoWalk, TheNorthDoorsOpenAndLeadThroughThePorchIntoTheHall) {
    const Compiled compiled = compileFile(QUARNEL_DEMO_LEVEL);
    ASSERT_TRUE(compiled.ok);
    LevelData level = compiled.level;
    // Standing in the courtyard in front of the doors, looking at them.
    level.camera.currentZone = 1;
    level.camera.position = {80.0, 112.0, 150.0};
    level.camera.heading = {0.0, 0.0, 1.0};
    level.camera.viewDirection = {0.0, 0.0, 1.0};
    start(level);
    canvas->keyEvent(Key::W, true);
    std::set<std::int32_t> zones;
    for (int i = 0; i < 600 && camera().currentZone != 3; ++i) {
        frame();
        zones.insert(camera().currentZone);
    }
    EXPECT_EQ(camera().currentZone, 3);
    EXPECT_EQ(zones.count(2), 1u) << "the camera passed through the porch";
    EXPECT_GT(camera().position.z, 576.0f);
}

// The program's own headless mode on the built demo level, driven by the view script that walks
// through the north doors: the statistics must show the camera pass from the courtyard through
// the porch into the hall, and the last frame must be written.
TEST(DemoHeadless, TheHallViewScriptWalksThroughThePorchIntoTheHall) {
    TempDir dir;
    const std::string stats = dir.file("stats.jsonl");
    const std::string picture = dir.file("hall.png");
    const std::string command = std::string(QUARNEL_PROGRAM) + " --headless --input " + QUARNEL_DEMO_VIEWS +
                                "/hall.txt --stats " + stats + " --screenshot " + picture + " " +
                                QUARNEL_DEMO_MAP + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(stats);
    std::vector<int> zones;
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find("\"zone\":");
        ASSERT_NE(at, std::string::npos) << line;
        const int zone = std::atoi(line.c_str() + at + 7);
        if (zones.empty() || zones.back() != zone) {
            zones.push_back(zone);
        }
    }
    EXPECT_EQ(zones, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(std::filesystem::exists(picture));
}

// Every demo view, every twentieth frame, drawn by the reference rasterizer on one thread and by the
// fast paths with each span kernel the processor runs on 1, 2, 3 and all cores: the screenshots must
// be the same bytes.
// The parameter: a span kernel's name.
class DemoKernel : public ::testing::TestWithParam<std::string> {};

std::vector<std::string> runnableKernelNames() {
    std::vector<std::string> names;
    for (const SpanKernel kernel : runnableSpanKernels()) {
        names.emplace_back(spanKernelName(kernel));
    }
    return names;
}

TEST_P(DemoKernel, EveryViewIsTheSameWithTheFastRasterizerAtEveryThreadCount) {
    auto contents = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string kernel = "--span-kernel " + GetParam();
    const std::vector<std::string> modes = {"--reference-raster --threads 1", kernel + " --threads 1",
                                            kernel + " --threads 2", kernel + " --threads 3", kernel};
    int views = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QUARNEL_DEMO_VIEWS)) {
        if (entry.path().extension() != ".txt") {
            continue;
        }
        ++views;
        TempDir dir;
        std::vector<std::filesystem::path> folders;
        for (std::size_t m = 0; m < modes.size(); ++m) {
            folders.push_back(dir.file("mode" + std::to_string(m)));
            const std::string command = std::string(QUARNEL_PROGRAM) + " --headless --input " +
                                        entry.path().string() + " --screenshot-every 20 " +
                                        folders.back().string() + " " + modes[m] + " " + QUARNEL_DEMO_MAP +
                                        " > /dev/null 2>&1";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
        int pictures = 0;
        for (const auto& shot : std::filesystem::directory_iterator(folders[0])) {
            ++pictures;
            const std::string reference = contents(shot.path());
            for (std::size_t m = 1; m < modes.size(); ++m) {
                EXPECT_EQ(contents(folders[m] / shot.path().filename()), reference)
                    << entry.path().filename() << " " << shot.path().filename() << " with '" << modes[m]
                    << "'";
            }
        }
        EXPECT_GT(pictures, 0) << entry.path();
    }
    EXPECT_GE(views, 7);
}

INSTANTIATE_TEST_SUITE_P(EveryKernel, DemoKernel, ::testing::ValuesIn(runnableKernelNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(DemoHeadless, TheInspectorFindsNoProblemInTheBuiltDemo) {
    const std::string command = std::string(QUARNEL_MAPINFO) + " " + QUARNEL_DEMO_MAP + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

} // namespace
} // namespace quarnel::test
