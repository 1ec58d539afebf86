#include "CompileHelpers.h"

#include "animation/AnimationManager.h"
#include "engine/Action.h"
#include "engine/Camera.h"
#include "engine/Canvas3D.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/VirtualTimeSource.h"
#include "io/EngineIO.h"
#include "io/MapWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace quarnel::test {
namespace {

// Runs the engine without a window on a compiled level: frames are rendered into the facade's
// frame buffer while a virtual clock moves 10 ms per frame.
class HeadlessRun : public ::testing::Test {
protected:
    void SetUp() override { Clock::setSource(&clock); }
    void TearDown() override {
        // The canvas goes first, while the clock it may still read is installed; after that Clock
        // must let go of a member that is about to be destroyed with the fixture.
        canvas.reset();
        Clock::setSource(nullptr);
    }

    // Sends the level through a real file, as the engine loads by path. It returns void because
    // the ASSERT macros leave by a plain return, and it draws one frame before handing back.
    void start(const LevelData& level) {
        const std::string path = dir.file("Map.dat");
        std::string error;
        ASSERT_TRUE(MapWriter().writeFile(level, path, &error)) << error;
        canvas.reset(Canvas3D::instance());
        ASSERT_TRUE(canvas->loadLevel(path.c_str()));
        canvas->resize(Canvas3D::pictureWidthPixels, Canvas3D::pictureHeightPixels);
        frame();
    }
    // Time moves before drawing, so 100 calls make one second of engine time.
    void frame() {
        clock.advanceMs(10);
        canvas->renderFrame();
    }
    Camera& camera() { return *canvas->getEngine()->getCamera(); }

    VirtualTimeSource clock{1000};
    TempDir dir;
    std::unique_ptr<Canvas3D> canvas;
};

const std::string TwoRooms = basicTextures() + R"(
[[zones]]
name = "west"
box = [-512, -256, 0, 256]
ceiling = 256
material = "wall"

[[zones]]
name = "east"
box = [0, -256, 512, 256]
floor = 24
ceiling = 280
material = "wall"
stairs = [{ box = [0, -256, 64, 256], towards = "-x", steps = 1, rise = 0.5, bottom = 24 }]

[[openings]]
zones = ["west", "east"]
at = [0, 0]
width = 128
height = 160
)";

TEST_F(HeadlessRun, TheCameraWalksThroughAPortalIntoTheNextRoom) {
    const Compiled compiled = compileText(TwoRooms + R"(
[camera]
zone = "west"
position = [-300, 0]
eye_height = 64
yaw = -90
)");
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
    const Compiled compiled = compileText(basicTextures() + R"(
[[textures]]
name = "door"
generator = "door"
size = [128, 128]

[[zones]]
name = "west"
box = [-768, -256, 0, 256]
ceiling = 256
material = "wall"

[[zones]]
name = "east"
box = [0, -256, 512, 256]
ceiling = 256
material = "wall"

[[openings]]
zones = ["west", "east"]
at = [0, 0]
width = 192
height = 160
door = { type = "sliding", material = "door" }

[camera]
zone = "west"
position = [-600, 0]
eye_height = 64
yaw = -90
)");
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
    const Compiled compiled = compileText(TwoRooms + R"(
[camera]
zone = "west"
position = [-300, 0]
eye_height = 64
yaw = -90
)");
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

} // namespace
} // namespace quarnel::test
