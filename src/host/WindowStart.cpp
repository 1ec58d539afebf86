// The window's part of the program's start-up.
#include "host/WindowStart.h"

#include "host/Options.h"
#include "host/Program.h"
#include "host/SettingsFile.h"
#include "host/VideoDriver.h"
#include "host/WindowHost.h"

#include <utility>

namespace quarnel {

int WindowStart::run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    // The struct lives in this stack frame, so the pointer passed on is good only until
    // Program::run returns.
    const Program::Window window{&VideoDriver::showMessage, &WindowStart::open};
    return Program::run(arguments, out, err, &window);
}

int WindowStart::open(Options& options, const std::string& levelPath, std::ostream& err) {
    // Opened before the host exists, because the host holds options by const reference; the move
    // hands it the opened settings file.
    SettingsFile settings;
    settings.open(options, err);
    return WindowHost(options, levelPath, err, std::move(settings)).run();
}

} // namespace quarnel
