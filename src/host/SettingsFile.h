// The window's settings file in use: found by --config / --no-config, read once, filling in what
// the command line leaves open, and written again when the player changes something, unless it
// had mistakes (then it is left as the player wrote it) or none is used.
#pragma once

#include "host/Settings.h"

#include <ostream>
#include <string>
#include <vector>

namespace quarnel {

class Engine;
class Options;

class SettingsFile {
public:
    virtual ~SettingsFile() = default;

    // Reads the file the options name (or the default one) and sets the window options the
    // command line did not give. Mistakes are reported to err.
    void open(Options& options, std::ostream& err);
    const Settings& get() const { return settings; }
    // The engine's actions that take it from its start (every light on, no overlay, the default
    // brightness) to the settings, in order.
    std::vector<Settings::Action> startActions() const;
    // After the player changed something: the engine's switches and brightness, fullscreen and
    // mouse look are written, unless the file may not be written or writing is held.
    void save(const Engine& engine, bool fullscreen, bool mouseLook, std::ostream& err);
    // While the start's actions are given: nothing is written.
    void hold(bool on) { holding = on; }

private:
    Settings settings;
    std::string path; // empty: nothing is written
    bool holding = false;
};

} // namespace quarnel
