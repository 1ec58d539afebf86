// The table of the window's actions, in the order of WindowActions::Action.
#include "host/WindowActions.h"

#include "engine/Action.h"

#include <cstdio>

namespace quarnel {

namespace {

// A row is found by its position alone, so a new action needs its enumerator and its row at the
// same place; swapped rows still compile. Too few rows would also compile, leaving null names that
// keysHelp() would read.
constexpr WindowActions::ActionInfo actions[WindowActions::actionCount] = {
    {"walk_forward", "W", Key::W, "walk forward"},
    {"walk_backward", "S", Key::S, "walk backward"},
    {"strafe_left", "Left", Key::Left, "step left"},
    {"strafe_right", "Right", Key::Right, "step right"},
    {"turn_left", "A", Key::A, "turn left (step left under mouse look)"},
    {"turn_right", "D", Key::D, "turn right (step right under mouse look)"},
    {"look_down", "Up", Key::Up, "tilt the view down"},
    {"look_up", "Down", Key::Down, "tilt the view up"},
    {"climb_up", "PageUp", Key::PageUp, "climb"},
    {"climb_down", "PageDown", Key::PageDown, "sink"},
    {"overlay", "F1", Key::F1, "statistics overlay on and off"},
    {"ambient", "F2", Key::F1 + 1, "ambient light on and off"},
    {"directional", "F3", Key::F1 + 2, "directional light on and off"},
    {"light_maps", "F4", Key::F1 + 3, "light maps on and off"},
    {"darker", "F6", Key::F1 + 5, "one brightness step darker"},
    {"brighter", "F7", Key::F1 + 6, "one brightness step brighter"},
    {"plan", "Tab", Key::Tab, "plan of the level over the picture on and off"},
    {"screenshot", "F12", Key::F12, "save the picture as quarnel-NNNN.png"},
    {"pause", "P", 0, "pause and go on"},
    {"mouse_look", "", 0, "mouse look on and off (the left button always toggles it)"},
    {"quit", "Escape", 0, "give the mouse back under mouse look, otherwise quit"},
};

} // namespace

const WindowActions::ActionInfo& WindowActions::info(Action action) {
    // No range check: Quit is 20, the last row, and Count is 21, one past the end, so handleKey()
    // drops Count before act() looks here.
    return actions[static_cast<int>(action)];
}

std::string WindowActions::keysHelp() {
    std::string text;
    for (const ActionInfo& action : actions) {
        char line[160];
        // The meaning starts after 27 columns (2 + 14 + 1 + 9 + 1), which leaves it 131 characters
        // before the newline; a longer one is cut and loses the newline, joining the next row to
        // it.
        std::snprintf(line, sizeof line, "  %-14s %-9s %s\n", action.name,
                      action.defaultKeys[0] != '\0' ? action.defaultKeys : "(none)", action.meaning);
        text += line;
    }
    return text;
}

} // namespace quarnel
