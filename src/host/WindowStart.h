// The quarnel program with its window: the start-up of Program, with the window's message box and
// the window host (on the settings file) for a command line without --headless.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quarnel {

class Options;

class WindowStart {
public:
    virtual ~WindowStart() = default;

    // main: the arguments after the program name; returns the exit status.
    static int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

    // The window mode on a level file that opens: what the command line does not say comes from
    // the settings file. Returns the exit status.
    static int open(Options& options, const std::string& levelPath, std::ostream& err);
};

} // namespace quarnel
