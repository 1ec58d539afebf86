#include "engine/Action.h"
#include "engine/Camera.h"
#include "engine/Canvas3D.h"
#include "engine/Engine.h"
#include "world/Map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

namespace quarnel {
namespace {

class InputTest : public ::testing::Test {
protected:
    // Without the resize every key event would be refused, as NothingIsAcceptedBeforeResize shows.
    void SetUp() override {
        canvas.reset(Canvas3D::instance());
        canvas->resize(640, 400);
        engine = canvas->getEngine();
        camera = engine->getCamera();
    }
    std::unique_ptr<Canvas3D> canvas;
    // Engine and camera are plain pointers obtained through the canvas, so a test that replaces
    // the canvas must fetch again those it goes on using.
    Engine* engine = nullptr;
    Camera* camera = nullptr;
};

TEST_F(InputTest, KeyTableMapsEveryKey) {
    struct Case {
        int key;
        std::int32_t withoutMouseLook, withMouseLook; // the action codes as numbers
    };
    // Only A and D depend on mouse look: turning (5, 6) becomes strafing (3, 4), the codes the
    // left and right arrows give in both modes. The function keys listed count up from 21 at 0x70,
    // so 0x7B, eleven further, gives 32. Keys without an action give 0.
    const Case cases[] = {
        {Key::PageUp, 9, 9}, {Key::PageDown, 10, 10}, {Key::Left, 3, 3}, {Key::Up, 7, 7}, {Key::Right, 4, 4},
        {Key::Down, 8, 8},   {Key::A, 5, 3},          {Key::D, 6, 4},    {Key::S, 2, 2},  {Key::W, 1, 1},
        {0x70, 21, 21},      {0x74, 25, 25},          {0x7B, 32, 32},    {0x1B, 0, 0},    {'Q', 0, 0}};
    for (const Case& c : cases) {
        canvas->setMouseLook(false);
        EXPECT_EQ(static_cast<std::int32_t>(canvas->actionFor(c.key)), c.withoutMouseLook) << c.key;
        canvas->setMouseLook(true);
        EXPECT_EQ(static_cast<std::int32_t>(canvas->actionFor(c.key)), c.withMouseLook) << c.key;
    }
}

// The key table test compares bare numbers, so this list is what ties them to the named actions.
TEST(ActionCodes, KeepTheirNumbers) {
    const std::pair<Action, std::int32_t> codes[] = {{Action::None, 0},
                                                     {Action::WalkForward, 1},
                                                     {Action::WalkBackward, 2},
                                                     {Action::StrafeLeft, 3},
                                                     {Action::StrafeRight, 4},
                                                     {Action::TurnLeft, 5},
                                                     {Action::TurnRight, 6},
                                                     {Action::PitchPlus, 7},
                                                     {Action::PitchMinus, 8},
                                                     {Action::ClimbUp, 9},
                                                     {Action::ClimbDown, 10},
                                                     {Action::SwitchStatistics, 21},
                                                     {Action::SwitchAmbient, 22},
                                                     {Action::SwitchDirectional, 23},
                                                     {Action::SwitchLightMaps, 24},
                                                     {Action::BrightnessDown, 26},
                                                     {Action::BrightnessUp, 27}};
    for (const auto& [action, number] : codes) {
        EXPECT_EQ(static_cast<std::int32_t>(action), number);
    }
}

TEST_F(InputTest, HeldKeysSetStatesAndOnlyTheirOwnReleaseClearsThem) {
    EXPECT_FALSE(canvas->keyEvent(Key::W, true));
    EXPECT_EQ(camera->walkState, Camera::Forward);
    canvas->keyEvent(Key::S, true); // W still held: S is ignored
    EXPECT_EQ(camera->walkState, Camera::Forward);
    canvas->keyEvent(Key::W, true); // auto-repeat changes nothing
    EXPECT_EQ(camera->walkState, Camera::Forward);
    canvas->keyEvent(Key::W, false);
    EXPECT_EQ(camera->walkState, 0);
    canvas->keyEvent(Key::S, false); // releasing S without its press does nothing
    EXPECT_EQ(camera->walkState, 0);

    // A turns while mouse look is off; held across a switch to mouse look, its repeats and its
    // release still mean the turn its press started.
    canvas->keyEvent(Key::A, true);
    EXPECT_EQ(camera->turnState, Camera::TurnLeft);
    canvas->setMouseLook(true);
    canvas->keyEvent(Key::A, true);
    EXPECT_EQ(camera->strafeState, 0);
    canvas->keyEvent(Key::A, false);
    EXPECT_EQ(camera->turnState, 0);
    EXPECT_EQ(camera->strafeState, 0);
    // Pressed again under mouse look it strafes, and ends the strafe after mouse look is off.
    canvas->keyEvent(Key::A, true);
    EXPECT_EQ(camera->strafeState, Camera::Left);
    canvas->setMouseLook(false);
    canvas->keyEvent(Key::A, false);
    EXPECT_EQ(camera->strafeState, 0);
    EXPECT_EQ(camera->turnState, 0);
}

TEST_F(InputTest, SwitchesActOnPressAndAskForARedraw) {
    Map* map = engine->getMap();
    EXPECT_TRUE(canvas->keyEvent(0x70, true));
    EXPECT_TRUE(engine->isStatisticsOn());
    EXPECT_TRUE(canvas->keyEvent(0x70, true)); // every repeated key-down flips it again
    EXPECT_FALSE(engine->isStatisticsOn());
    EXPECT_FALSE(canvas->keyEvent(0x70, false));

    // The three light switches start on in a new map, so one press each turns them off.
    EXPECT_TRUE(canvas->keyEvent(0x71, true));
    EXPECT_FALSE(map->ambientOn);
    EXPECT_TRUE(canvas->keyEvent(0x72, true));
    EXPECT_FALSE(map->directionalOn);
    EXPECT_TRUE(canvas->keyEvent(0x73, true));
    EXPECT_FALSE(map->lightMapsOn);
    EXPECT_TRUE(canvas->keyEvent(0x75, true));
    EXPECT_FLOAT_EQ(map->brightness, 0.9f);
    EXPECT_TRUE(canvas->keyEvent(0x76, true));
    // These function keys switch nothing, so they ask for no redraw even though the table gives
    // codes to 0x74 and 0x7B.
    for (int key : {0x74, 0x77, 0x78, 0x79, 0x7A, 0x7B}) {
        EXPECT_FALSE(canvas->keyEvent(key, true)) << key;
    }
    EXPECT_FALSE(engine->isStatisticsOn());
}

TEST_F(InputTest, NothingIsAcceptedBeforeResize) {
    // Emptying the pointer first destroys the old canvas before instance() runs; in a single reset
    // the call would come while the old one still exists.
    canvas.reset();
    canvas.reset(Canvas3D::instance());
    engine = canvas->getEngine();
    EXPECT_FALSE(canvas->keyEvent(Key::W, true));
    EXPECT_FALSE(canvas->keyEvent(0x70, true));
    EXPECT_EQ(engine->getCamera()->walkState, 0);
    EXPECT_FALSE(engine->isStatisticsOn());
    EXPECT_TRUE(canvas->mouseMove(10, 0)); // mouse look does not wait for the engine
    EXPECT_EQ(engine->getMouseTotalX(), 10);
}

TEST_F(InputTest, MouseLookTurnsAndTiltsFromTheOrientationItFinds) {
    // From heading and view along +z, half a degree a pixel: movements summing to 100 to the
    // right turn the view 50 degrees.
    camera->heading.set(0.0f, 0.0f, 1.0f);
    camera->viewDirection.set(0.0f, 0.0f, 1.0f);
    canvas->mouseMove(60, 0);
    canvas->mouseMove(40, 0);
    EXPECT_NEAR(camera->heading.x, 0.766044f, 1e-5);
    EXPECT_NEAR(camera->heading.z, 0.642788f, 1e-5);
    EXPECT_EQ(camera->viewDirection.x, camera->heading.x);
    EXPECT_EQ(camera->viewDirection.z, camera->heading.z);
    canvas->mouseMove(-100, 60); // back, and 30 degrees down
    EXPECT_EQ(engine->getMouseTotalX(), 0);
    EXPECT_EQ(engine->getMouseTotalY(), 60);
    EXPECT_NEAR(camera->heading.x, 0.0f, 1e-5);
    EXPECT_NEAR(camera->viewDirection.y, -0.5f, 1e-5);

    // 400 pixels up would turn the view 200 degrees: it stops short of straight up instead, still
    // facing the way the camera walks.
    canvas->mouseMove(0, -400);
    EXPECT_NEAR(camera->viewDirection.y, std::sin(Camera::maxPitchDegrees * 0.017453289), 1e-5);
    EXPECT_GT(camera->viewDirection.z, 0.0f);
    EXPECT_NEAR(camera->heading.z, 1.0f, 1e-5);
}

TEST_F(InputTest, MouseLookGoesOnFromAKeyboardTurn) {
    // D turns right for 30 frames; the click and one pixel of mouse movement then turn half a
    // degree further, rather than back to where the mouse sums alone would point.
    camera->heading.set(0.0f, 0.0f, 1.0f);
    camera->viewDirection.set(0.0f, 0.0f, 1.0f);
    canvas->keyEvent(Key::D, true);
    for (int i = 0; i < 30; ++i) {
        canvas->renderFrame();
    }
    canvas->keyEvent(Key::D, false);
    const Vec turned = camera->heading;
    ASSERT_LT(turned.z, 0.6f); // some 60 degrees
    canvas->setMouseLook(true);
    canvas->mouseMove(1, 0);
    Vec expected = turned;
    expected.rotateY(degToRad(0.5f));
    EXPECT_NEAR(camera->heading.x, expected.x, 1e-6);
    EXPECT_NEAR(camera->heading.z, expected.z, 1e-6);
    EXPECT_NEAR(camera->viewDirection.x, expected.x, 1e-6);
    EXPECT_NEAR(camera->viewDirection.y, 0.0f, 1e-6);
}

} // namespace
} // namespace quarnel
