// What a key (or a game controller's button) in the window can be bound to, with each action's
// default keys by name and its text for --help. Knows nothing of SDL, so the command line's help
// lists the keys in a build without a window too; the key codes belong to the window's Settings.
#pragma once

#include <string>

namespace quarnel {

class WindowActions {
public:
    // The engine's actions reach it as the virtual key of their default (turn_left is A, which
    // strafes under mouse look as A does); screenshot, pause, mouse look and quit are the window's own.
    enum class Action {
        WalkForward,
        WalkBackward,
        StrafeLeft,
        StrafeRight,
        TurnLeft,
        TurnRight,
        LookDown,
        LookUp,
        ClimbUp,
        ClimbDown,
        Overlay,
        Ambient,
        Directional,
        LightMaps,
        Darker,
        Brighter,
        Plan,
        Screenshot,
        Pause,
        MouseLook,
        Quit,
        Count
    };
    static constexpr int actionCount = static_cast<int>(Action::Count);

    struct ActionInfo {
        const char* name;        // its key in the settings file's [keys] table
        const char* defaultKeys; // key names, comma-separated; empty: none
        int virtualKey;          // what the engine gets for it (F12 as well, where it does nothing); 0: none
        const char* meaning;     // for --help and the README
    };

    virtual ~WindowActions() = default;

    // The table's row of an action other than Count.
    static const ActionInfo& info(Action action);
    // The actions and their default keys, one line each, for --help and the README.
    static std::string keysHelp();
};

} // namespace quarnel
