// Start-up shared by both modes: options, level path, existence check.
#include "host/Program.h"

#include "host/ExitStatus.h"
#include "host/HeadlessRunner.h"
#include "host/LevelPath.h"
#include "host/LogFile.h"
#include "host/Options.h"

namespace quarnel {

int Program::run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                 const Window* window) {
    Options options;
    if (std::optional<int> status = options.parse(arguments, out, err)) {
        return *status;
    }
    if (!options.headless && window == nullptr) {
        err << "quarnel: this build has no window; render with --headless\n";
        return ExitUsage;
    }
    const LogFile log(err); // the engine's log lines to the log file, its errors to err too
    const std::string path = LevelPath::resolve(options.level, LevelPath::executablePath());
    std::string why;
    if (!LevelPath::opens(path, &why)) {
        // A missing file keeps the classic message; a FIFO, a device or an oversized file says what it is.
        const bool missing = why == "cannot open " + path;
        const std::string message = missing ? "Map file not found:\n" + path : "Map file cannot be read:\n" + why;
        err << message << "\n";
        err.flush();
        std::string error;
        if (!options.headless && !window->showMessage("ERROR", message, &error)) {
            // The message is on standard error already; nothing waits for an OK that cannot come.
            err << "quarnel: no message box could be shown (" << error << ")\n";
        }
        return ExitMissingFile;
    }
    if (options.headless) {
        return HeadlessRunner(options, path, out, err).run();
    }
    return window->run(options, path, err);
}

} // namespace quarnel
