// The engine's key actions: what a key means once the facade has looked it up. The numbers are the
// action codes themselves (F1 to F12 give 21 to 32, some of them without an action; Tab 33).
#pragma once

#include <cstdint>

namespace quarnel {

enum class Action : std::int32_t {
    None = 0,
    WalkForward = 1,
    WalkBackward = 2,
    StrafeLeft = 3,
    StrafeRight = 4,
    TurnLeft = 5,
    TurnRight = 6,
    PitchPlus = 7,
    PitchMinus = 8,
    ClimbUp = 9,
    ClimbDown = 10,
    SwitchStatistics = 21,
    SwitchAmbient = 22,
    SwitchDirectional = 23,
    SwitchLightMaps = 24,
    BrightnessDown = 26,
    BrightnessUp = 27,
    SwitchPlan = 33 // Tab
};

// Virtual-key codes the hosts deliver (the classic desktop numbering; letters are their
// upper-case character codes).
namespace Key {
constexpr int Tab = 0x09;
constexpr int PageUp = 0x21;
constexpr int PageDown = 0x22;
constexpr int Left = 0x25;
constexpr int Up = 0x26;
constexpr int Right = 0x27;
constexpr int Down = 0x28;
constexpr int A = 0x41;
constexpr int D = 0x44;
constexpr int S = 0x53;
constexpr int W = 0x57;
constexpr int F1 = 0x70;
constexpr int F12 = 0x7B;
} // namespace Key

} // namespace quarnel
