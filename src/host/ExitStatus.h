// The program's exit statuses, shared by the window host and the headless mode.
#pragma once

namespace quarnel {

enum ExitStatus : int {
    ExitNormal = 0,  // normal end, also Escape and closing the window
    ExitFailure = 1, // a run that could not be carried out: no display, bad input script, unwritable output
    ExitUsage = 2,   // a command line that cannot be used; the usage is printed
    ExitBadLevel = 254,   // the level file opens but cannot be loaded
    ExitMissingFile = 255 // the level file cannot be opened ("Map file not found:")
};

} // namespace quarnel
