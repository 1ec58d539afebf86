// A game controller through SDL's game controller interface, as keys: the left stick walks and
// strafes, the right stick turns and tilts, the shoulder buttons climb and sink, Start pauses.
// A stick pushed past the dead zone holds its action's key down until it comes back, so the
// engine's motion stays per frame as with the keyboard, and a recording holds the keys.
#pragma once

#include "host/Settings.h"

#include <array>
#include <utility>
#include <vector>

union SDL_Event;
struct _SDL_GameController;

namespace quarnel {

class Gamepad {
public:
    static constexpr int deadZone = 12000; // of an axis's 32767

    Gamepad() = default;
    // Closes the controllers it opened.
    virtual ~Gamepad();
    Gamepad(const Gamepad&) = delete;
    Gamepad& operator=(const Gamepad&) = delete;

    // One event from SDL's queue: a controller plugged in is opened; a stick or button gives the
    // actions it presses (true) and releases (false), in order, in `actions`.
    void handle(const SDL_Event& event, std::vector<std::pair<Settings::Action, bool>>& actions);

private:
    // Holds or lets go of the action, when that changes.
    void hold(Settings::Action action, bool on, std::vector<std::pair<Settings::Action, bool>>& actions);

    std::array<bool, Settings::actionCount> held{};
    std::vector<_SDL_GameController*> controllers;
};

} // namespace quarnel
