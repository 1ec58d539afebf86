/*
 * Merges the settings file with the command line at start and writes the player's later changes
 * back. open comes first: it loads the settings and fills in the options not given, and
 * startActions then turns the rest into engine actions. The path doubles as the permission to
 * write: it is empty when no file is used, after a load with mistakes and after a failed save, and
 * save then does nothing.
 */
#include "host/SettingsFile.h"

#include "engine/Engine.h"
#include "host/Options.h"
#include "world/Map.h"

#include <algorithm>
#include <cstdlib>

namespace quarnel {

void SettingsFile::open(Options& options, std::ostream& err) {
    if (!options.noConfig) {
        path = options.configFile.empty() ? Settings::defaultPath() : options.configFile;
        if (!path.empty() && !settings.load(path, err)) {
            err << "quarnel: " << path << " has mistakes (above); what the window changes is not saved into it\n";
            path.clear();
        }
    }
    if (!options.sizeGiven) {
        options.width = settings.width;
        options.height = settings.height;
    }
    // Needs the size settled above, since the scale is checked against the final picture, even one
    // sized on the command line. 640x400 at scale 3 has a longer side of 1920; if that exceeds
    // maxWindowSide, the scale falls back to 1.
    if (!options.scaleGiven) {
        options.scale =
            std::max(options.width, options.height) * settings.scale <= Options::maxWindowSide ? settings.scale : 1;
    }
    if (!options.fullscreenGiven) {
        options.fullscreen = settings.fullscreen;
    }
    if (!options.vsyncGiven) {
        options.noVsync = !settings.vsync;
    }
}

// These actions are switches, so one is given only where the setting differs from the engine's
// start. A brightness of -3 adds Darker three times; 0 adds nothing.
std::vector<Settings::Action> SettingsFile::startActions() const {
    std::vector<Settings::Action> actions;
    const std::pair<bool, Settings::Action> switches[] = {{settings.overlay, Settings::Action::Overlay},
                                                          {!settings.ambient, Settings::Action::Ambient},
                                                          {!settings.directional, Settings::Action::Directional},
                                                          {!settings.lightMaps, Settings::Action::LightMaps}};
    for (const auto& [flip, action] : switches) {
        if (flip) {
            actions.push_back(action);
        }
    }
    const Settings::Action step = settings.brightnessStep < 0 ? Settings::Action::Darker : Settings::Action::Brighter;
    actions.insert(actions.end(), static_cast<std::size_t>(std::abs(settings.brightnessStep)), step);
    return actions;
}

void SettingsFile::save(const Engine& engine, bool fullscreen, bool mouseLook, std::ostream& err) {
    if (path.empty() || holding) {
        return;
    }
    settings.overlay = engine.isStatisticsOn();
    // The light switches live in the map; without one, the values already in settings are written
    // again.
    if (const Map* map = engine.getMap()) {
        settings.ambient = map->ambientOn;
        settings.directional = map->directionalOn;
        settings.lightMaps = map->lightMapsOn;
    }
    settings.brightnessStep = engine.getBrightnessStep();
    settings.fullscreen = fullscreen;
    settings.mouseLook = mouseLook;
    std::string error;
    if (!settings.save(path, &error)) {
        err << "quarnel: cannot save the settings " << error << "\n";
        path.clear(); // said once
    }
}

} // namespace quarnel
