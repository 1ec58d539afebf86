// The quarnel program: reads the command line, finds and checks the level file, then hands over
// to the headless runner or, where the program has one, to the window (WindowStart brings it).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quarnel {

class Options;

class Program {
public:
    // What the window mode brings to the program; a program built without a window has none.
    struct Window {
        // Shows an error in a message box; false with the reason when no box can be shown.
        bool (*showMessage)(const std::string& caption, const std::string& text, std::string* error);
        // Opens the window on a level file that opens, filling in from its settings what the
        // command line leaves open; returns the exit status.
        int (*run)(Options& options, const std::string& levelPath, std::ostream& err);
    };

    virtual ~Program() = default;

    // main: the arguments after the program name; returns the exit status. Without a window, a
    // command line without --headless is refused as a usage error.
    static int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   const Window* window);
};

} // namespace quarnel
