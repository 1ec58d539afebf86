// The game controller as keys: stick and button events taken from SDL's own event queue give the
// actions the keyboard's keys would, held while the stick is out of its dead zone.
#include "host/Gamepad.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace quarnel {
namespace {

using A = Settings::Action;
using Actions = std::vector<std::pair<A, bool>>;

class GamepadEvents : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError(); }
    void TearDown() override { SDL_Quit(); }

    // Pushes the event into SDL's queue, takes it out again and gives it to the pad.
    Actions through(const SDL_Event& event) {
        SDL_Event pushed = event;
        EXPECT_EQ(SDL_PushEvent(&pushed), 1) << SDL_GetError();
        SDL_Event taken{};
        SDL_PumpEvents();
        EXPECT_EQ(SDL_PeepEvents(&taken, 1, SDL_GETEVENT, event.type, event.type), 1) << SDL_GetError();
        Actions actions;
        pad.handle(taken, actions);
        return actions;
    }
    Actions axis(int which, int value) {
        SDL_Event event{};
        event.type = SDL_CONTROLLERAXISMOTION;
        event.caxis.axis = static_cast<Uint8>(which);
        event.caxis.value = static_cast<Sint16>(value);
        return through(event);
    }
    Actions button(int which, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        event.cbutton.button = static_cast<Uint8>(which);
        return through(event);
    }

    Gamepad pad;
};

TEST_F(GamepadEvents, TheSticksWalkStrafeTurnAndTiltAsTheKeysDo) {
    struct Case {
        int axis;
        A negative; // pushed up or left
        A positive;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_AXIS_LEFTY, A::WalkForward, A::WalkBackward},
        {SDL_CONTROLLER_AXIS_LEFTX, A::StrafeLeft, A::StrafeRight},
        {SDL_CONTROLLER_AXIS_RIGHTX, A::TurnLeft, A::TurnRight},
        {SDL_CONTROLLER_AXIS_RIGHTY, A::LookUp, A::LookDown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        EXPECT_EQ(axis(c.axis, -Gamepad::deadZone / 2), Actions{}) << "inside the dead zone";
        EXPECT_EQ(axis(c.axis, -30000), (Actions{{c.negative, true}}));
        EXPECT_EQ(axis(c.axis, -31000), Actions{}) << "held, not pressed again";
        EXPECT_EQ(axis(c.axis, 30000), (Actions{{c.negative, false}, {c.positive, true}}));
        EXPECT_EQ(axis(c.axis, 100), (Actions{{c.positive, false}}));
    }
}

TEST_F(GamepadEvents, TheShouldersClimbAndSinkAndStartPauses) {
    EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true), (Actions{{A::ClimbUp, true}}));
    EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false), (Actions{{A::ClimbUp, false}}));
    EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true), (Actions{{A::ClimbDown, true}}));
    EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_START, true), (Actions{{A::Pause, true}}));
    EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_A, true), Actions{});
}

} // namespace
} // namespace quarnel
