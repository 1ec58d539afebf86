// The window's settings that stay between runs: a TOML file (settings.toml in
// $XDG_CONFIG_HOME/quarnel, ~/.config/quarnel by default) with the window, the picture's switches,
// the mouse and the key bindings. Read once at start; a value that is missing, of the wrong kind
// or out of range keeps its default and is reported at its line. A file that had anything wrong
// with it is never written again by that run, so a typo never costs the player the rest.
#pragma once

#include "host/WindowActions.h"

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace quarnel {

class Settings {
public:
    // What a key can be bound to (the table of names and defaults is WindowActions').
    using Action = WindowActions::Action;
    static constexpr int actionCount = WindowActions::actionCount;

    // Bounds of the numbers.
    static constexpr float minSensitivity = 0.01f;
    static constexpr float maxSensitivity = 10.0f;
    static constexpr int maxBrightnessStep = 5; // as far as F6 and F7 go

    int scale = 1;
    bool fullscreen = false;
    int width = 640; // picture size
    int height = 400;
    int brightnessStep = 0; // F6/F7 steps from the default brightness, -5 .. 5
    bool overlay = false;
    bool ambient = true;
    bool directional = true;
    bool lightMaps = true;
    bool mouseLook = false;   // mouse look on at start
    float sensitivity = 0.5f; // degrees per pixel
    bool invertMouse = false; // moving the mouse up looks down
    bool vsync = true;
    std::array<std::vector<int>, actionCount> keys; // SDL scancodes of each action

    Settings();
    virtual ~Settings() = default;

    // $XDG_CONFIG_HOME/quarnel/settings.toml, or $HOME/.config/quarnel/settings.toml; empty when
    // neither variable is set.
    static std::string defaultPath();

    // Reads the file; a file that does not exist leaves the defaults and is fine. Each thing wrong
    // is reported to err as "FILE:LINE:COL: warning: ..." and keeps its default. Returns whether the
    // file was read without any complaint (only then may it be written).
    bool load(const std::string& path, std::ostream& err);
    // The settings as the file holds them.
    std::string text() const;
    // Writes text() to path by a temporary file and a rename, making its folder when missing.
    bool save(const std::string& path, std::string* error) const;

    // The action bound to a scancode, or Action::Count for none.
    Action actionFor(int scancode) const;
    // A key's name as players read it ("W", "Left", "F12", "Space"), and the scancode of a name
    // (case does not matter); 0 when it names no key.
    static std::string keyName(int scancode);
    static int scancodeOf(const std::string& name);
};

} // namespace quarnel
