// The quarnel program: reads the command line, finds and checks the level file, then hands over
// to the window host or the headless runner.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quarnel {

class Program {
public:
    virtual ~Program() = default;

    // main: the arguments after the program name; returns the exit status.
    static int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
};

} // namespace quarnel
