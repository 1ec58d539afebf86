// The window host on SDL2: one window titled "Quarnel — LEVEL" showing the frame buffer (640 x 400,
// or the --size picture; integer-scaled with --scale, or fullscreen, pixels kept square), a 10 ms
// tick that steps the world, the steps the display shows drawn and presented at its refresh,
// nothing stepped or drawn while the window is hidden; keys by scancode to the engine's virtual keys, left click for mouse look in
// SDL's relative mouse mode. SDL is included here and in the host's helpers only.
#pragma once

#include "base/SteadyTimeSource.h"
#include "host/BackgroundBuild.h"
#include "host/FramePacer.h"
#include "host/GameWindow.h"
#include "host/Gamepad.h"
#include "host/InputRecorder.h"
#include "host/LevelBuilder.h"
#include "host/LevelWatcher.h"
#include "host/MouseScale.h"
#include "host/OnScreenNotice.h"
#include "host/Options.h"
#include "host/Screenshots.h"
#include "host/ScriptPlayer.h"
#include "host/SettingsFile.h"
#include "host/StatsWriter.h"
#include "host/ThreadGovernor.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

struct SDL_KeyboardEvent;
union SDL_Event;

namespace quarnel {

class Canvas3D;

class WindowHost {
public:
    // The window's title for a level file or source: "Quarnel — " and the file's name without
    // its folder and extension ("Quarnel — demo" for levels/demo/demo.toml).
    static std::string titleFor(const std::string& levelPath);
    static constexpr int tickMs = 10;   // period of the frame tick
    static constexpr int noticeMs = 1000; // how long a short message stays over the picture
    static constexpr int settleMs = 15; // --watch: quiet time after a change before the level is rebuilt

    WindowHost(const Options& options, std::string levelPath, std::ostream& err,
               SettingsFile settingsFile = SettingsFile());
    virtual ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // The program's entry point in window mode, once the level file is known to open: loads the
    // level, opens the window and runs until Escape or close. Returns the exit status.
    int run();


private:
    void closeWindow();
    void handle(const SDL_Event& event);
    void handleKey(const SDL_KeyboardEvent& key, bool pressed);
    // A bound key went down or up: the engine's actions as their virtual key, the window's own here.
    void act(Settings::Action action, bool pressed, bool repeat);
    // The first frame's settings: switches, brightness and mouse look, given as their keys would
    // be (and so recorded), once the engine is ready.
    void applySettings();
    // The player changed something that stays: the settings file is written again.
    void saveSettings();
    // A message over the picture for a second.
    void flash(const std::string& text);
    // Takes the steps that are due, draws the newest when the display will show it (or a drawing
    // was asked for), then presents the frame buffer and its outline when anything was drawn or a
    // present was asked for.
    void paint();
    // One drawing, timed for the thread governor.
    void drawFrame();
    // Asks for a drawing at the next repaint (a switch changed, a message came), step or not.
    void wantDrawing();
    // Asks for the picture to be presented again (the window was exposed, resized or switched).
    void requestPresent();
    // A minimized or hidden window: no tick, no frame, no present until it is shown again.
    void setHidden(bool on);
    void setMouseLook(bool on);
    // --watch: the level's files have changed; starts building the level again on the build's
    // thread (once more after the running build, when one runs).
    void rebuild();
    // --watch: the build has ended (built: it succeeded); shows the new level, or keeps the last
    // good level on screen with the first error over it.
    void reload(bool built);

    const Options& options;
    std::string levelPath;
    std::ostream& err;
    std::unique_ptr<Canvas3D> canvas;
    GameWindow window;
    // The window's own pace, messages and frame timing read the real clock, also while --play has
    // the engine on the script's virtual one.
    SteadyTimeSource realClock;
    FramePacer pacer{realClock.frequency() * tickMs / 1000, realClock.frequency()};
    bool sized = false;                   // the facade has been given the client size
    bool repaintRequested = true;         // paint once the event queue is empty
    bool presentRequested = true;         // and present, drawn or not
    bool captured = false;                // mouse look is on
    bool running = false;
    bool outputFailed = false; // a statistics or recording write failed (and was reported)
    std::uint32_t framesRendered = 0; // steps taken (the frames of --record and --stats)
    StatsWriter stats;
    InputRecorder recorder;
    Screenshots screenshots;
    SettingsFile settingsFile;
    MouseScale mouseScale;
    Gamepad gamepad;
    OnScreenNotice notice;
    std::unique_ptr<ScriptPlayer> player; // --play: the script's events and virtual clock
    std::uint32_t playLength = 0;         // frames the script plays
    std::unique_ptr<ThreadGovernor> governor; // no --threads: as many as the frames need
    std::unique_ptr<LevelBuilder> builder; // --watch: the level as last built
    std::unique_ptr<LevelWatcher> watcher; // --watch: its files on disk
    std::vector<std::uint8_t> lastGood;    // --watch: the bytes on screen, to go back to
    LevelBuilder::ZoneNames lastGoodZones; // --watch: their zones' names
    std::string startNotice;               // --watch: why the level did not load at the start
    BackgroundBuild building;              // --watch: the build of a changed source; owns builder meanwhile
    bool buildAgain = false;               // --watch: a file changed while the build ran
    std::uint64_t buildStart = 0;          // --watch: performance counter when the change was seen
};

} // namespace quarnel
