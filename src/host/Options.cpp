// Option table and validation of the quarnel command line.
#include "host/Options.h"

#include "host/ExitStatus.h"

#include <CLI/CLI.hpp>

#include <utility>

namespace quarnel {

#ifndef QUARNEL_VERSION
#define QUARNEL_VERSION "unknown"
#endif

std::string Options::versionText() {
    return std::string("quarnel ") + QUARNEL_VERSION;
}

std::optional<int> Options::parse(const std::vector<std::string>& arguments, std::ostream& out,
                                  std::ostream& err) {
    CLI::App app{"Quarnel: a real-time 3D engine that draws in software.\n"
                 "Opens a window on the level, or renders it without one with --headless.",
                 "quarnel"};
    app.set_version_flag("--version", versionText(), "Print the version and exit");

    app.add_option("LEVEL", level,
                   "Level file, or a level source (.toml) to compile first (default: Map.dat beside "
                   "the executable)");
    CLI::Option* headlessFlag =
        app.add_flag("--headless", headless, "Render without a window (virtual clock)");

    CLI::Option* framesOption = app.add_option("--frames", frames,
                                               "Frames to render (default 1, or the "
                                               "length of the --input script)")
                                    ->check(CLI::Range(1u, 100000000u))
                                    ->needs(headlessFlag);
    app.add_option("--tick-ms", tickMs, "Virtual milliseconds before each frame (default 10)")
        ->check(CLI::Range(1u, 3600000u))
        ->needs(headlessFlag);
    app.add_option("--input", inputFile, "Input script: FRAME KEY down|up, FRAME mouse DX DY, FRAME click")
        ->needs(headlessFlag);
    app.add_option("--screenshot", screenshotFile, "Write the last frame as an RGB PNG")->needs(headlessFlag);
    std::pair<std::uint32_t, std::string> every{0, ""};
    CLI::Option* everyOption =
        app.add_option("--screenshot-every", every, "Write every K-th frame as DIR/frame-NNNNNN.png")
            ->type_name("K DIR")
            ->needs(headlessFlag);
    app.add_option("--stats", statsFile, "Write one JSON line per frame to FILE ('-': standard output)");
    app.add_flag("--bench", bench, "Time the frames with the real clock and print the figures")
        ->needs(headlessFlag);

    app.add_option("--scale", scale, "Window: integer zoom of the picture (default 1)")
        ->check(CLI::Range(1, 16))
        ->excludes(headlessFlag);
    app.add_flag("--fullscreen", fullscreen, "Window: start fullscreen (Alt+Enter toggles)")
        ->excludes(headlessFlag);
    app.add_option("--record", recordFile, "Window: write the session's input as an input script")
        ->excludes(headlessFlag);
    app.add_flag("--watch", watch,
                 "Window: compile and reload the level whenever it (or a picture it uses) changes")
        ->excludes(headlessFlag);

    try {
        // CLI11 takes the arguments last first.
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
        app.parse(reversed);
        if (everyOption->count() > 0) {
            if (every.first == 0) {
                throw CLI::ValidationError("--screenshot-every", "K must be 1 or more");
            }
            screenshotEvery = every.first;
            screenshotDir = every.second;
        }
    } catch (const CLI::Success& e) {
        // --help or --version
        return app.exit(e, out, err);
    } catch (const CLI::ParseError& e) {
        err << "quarnel: " << e.what() << "\n\n" << app.help();
        return ExitUsage;
    }
    framesGiven = framesOption->count() > 0;
    return std::nullopt;
}

} // namespace quarnel
