/*
 * Turns SDL controller events into presses and releases of game actions. handle() opens a
 * controller when SDL announces it and maps the stick axes and three buttons to actions; hold()
 * compares the wanted state with `held` and appends to the caller's list only on a change. `held`
 * is shared by all opened controllers, so two pads pressing one action count as a single key, and
 * the first release lets it go.
 */
#include "host/Gamepad.h"

#include <SDL2/SDL.h>

namespace quarnel {

Gamepad::~Gamepad() {
    for (SDL_GameController* controller : controllers) {
        SDL_GameControllerClose(controller);
    }
}

void Gamepad::hold(Settings::Action action, bool on, std::vector<std::pair<Settings::Action, bool>>& actions) {
    bool& state = held[static_cast<std::size_t>(action)];
    if (state != on) {
        state = on;
        actions.emplace_back(action, on);
    }
}

void Gamepad::handle(const SDL_Event& event, std::vector<std::pair<Settings::Action, bool>>& actions) {
    using A = Settings::Action;
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which)) {
            controllers.push_back(controller);
        }
        break;
    case SDL_CONTROLLERAXISMOTION: {
        const int value = event.caxis.value;
        // Each stick axis holds one of two actions: the first when pushed negative (up, left).
        A negative = A::Count;
        A positive = A::Count;
        switch (event.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTY:
            negative = A::WalkForward;
            positive = A::WalkBackward;
            break;
        case SDL_CONTROLLER_AXIS_LEFTX:
            negative = A::StrafeLeft;
            positive = A::StrafeRight;
            break;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            negative = A::TurnLeft;
            positive = A::TurnRight;
            break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            negative = A::LookUp;
            positive = A::LookDown;
            break;
        default:
            // Count stands for no action and must not reach hold(), which indexes `held` with it.
            return;
        }
        // Let go before the other side is held, as a key is released before the next is pressed.
        hold(value < -deadZone ? positive : negative, false, actions);
        // Inside the dead zone both calls release, so a centred stick holds neither action. With
        // the left stick's Y at -20000 the call above releases WalkBackward and this one holds
        // WalkForward; at exactly 12000 nothing is held.
        hold(value < -deadZone ? negative : positive, value < -deadZone || value > deadZone, actions);
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
        switch (event.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            hold(A::ClimbUp, down, actions);
            break;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            hold(A::ClimbDown, down, actions);
            break;
        case SDL_CONTROLLER_BUTTON_START:
            hold(A::Pause, down, actions);
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
}

} // namespace quarnel
