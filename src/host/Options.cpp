// Option table and validation of the quarnel command line.
#include "host/Options.h"

#include "engine/Canvas3D.h"
#include "host/ExitStatus.h"
#include "host/WindowActions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

namespace quarnel {

#ifndef QUARNEL_VERSION
#define QUARNEL_VERSION "unknown"
#endif

namespace {

// One side of "WxH": a decimal number, nothing around it. A number too large for an int reads as
// 0, which the bounds then refuse.
bool readSide(std::string_view text, int& side) {
    const char* end = text.data() + text.size();
    // from_chars skips no spaces and takes no plus sign, and stop must reach the end, so "640 "
    // and "" both fail here. A minus sign does pass and is left to the bounds check.
    const auto [stop, failure] = std::from_chars(text.data(), end, side);
    if (failure == std::errc::result_out_of_range && stop == end) {
        // from_chars leaves side untouched on overflow, so without this the default 640 or 400
        // would stay and be taken as the size asked for.
        side = 0;
        return true;
    }
    return failure == std::errc() && stop == end;
}

// --size: "WxH" within the picture bounds, the width a multiple of 4.
void readSize(const std::string& text, int& width, int& height) {
    // Splits at the first x only: "1280x800x2" leaves "800x2" as the height, which readSide
    // refuses because it stops at the second x.
    const std::size_t by = text.find_first_of("xX");
    if (by == std::string::npos || !readSide(std::string_view(text).substr(0, by), width) ||
        !readSide(std::string_view(text).substr(by + 1), height)) {
        throw CLI::ValidationError("--size", "'" + text + "' is not WIDTHxHEIGHT, e.g. 1280x800");
    }
    // Width and height are already overwritten when this throws, so after a failed parse they may
    // hold a refused size.
    if (!Canvas3D::isPictureSize(width, height)) {
        throw CLI::ValidationError(
            "--size", text + ": each side must be " + std::to_string(Canvas3D::minPictureSide) + " to " +
                          std::to_string(Canvas3D::maxPictureSide) + " pixels and the width a multiple of 4");
    }
}

// A whole number from low to high, checked before CLI11 converts it, so that a word is reported as
// not a number rather than as out of range.
CLI::Validator wholeNumber(unsigned long long low, unsigned long long high) {
    const std::string range = std::to_string(low) + " to " + std::to_string(high);
    return CLI::Validator(
        [low, high, range](std::string& text) -> std::string {
            // Signs, spaces and decimal points are refused here too, so "-5" is reported as not a
            // number and stoull below sees digits only.
            if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
                return "'" + text + "' is not a number; give a whole number from " + range;
            }
            // Nineteen digits fit in 64 bits, so stoull cannot throw; longer text becomes high +
            // 1, which the range check refuses. Leading zeros count towards the length. high must
            // stay below the type's maximum, or high + 1 would wrap to 0.
            const unsigned long long value = text.size() > 19 ? high + 1 : std::stoull(text);
            if (value < low || value > high) {
                return text + " is not in " + range;
            }
            return std::string();
        },
        "UINT in [" + std::to_string(low) + " - " + std::to_string(high) + "]");
}

// --span-kernel: a kernel this build and processor run.
SpanKernel readSpanKernel(const std::string& name) {
    // An unknown name and a known kernel that cannot run here get different messages, both listing
    // the names that would work.
    const std::optional<SpanKernel> kernel = spanKernelNamed(name);
    if (!kernel) {
        throw CLI::ValidationError("--span-kernel", "'" + name + "' is not a span kernel; this processor runs " +
                                                        runnableSpanKernelNames());
    }
    if (!runsSpanKernel(*kernel)) {
        throw CLI::ValidationError("--span-kernel", "'" + name + "' does not run on this processor or build; it runs " +
                                                        runnableSpanKernelNames());
    }
    return *kernel;
}

} // namespace

std::string Options::versionText() {
    return std::string("quarnel ") + QUARNEL_VERSION;
}

// Binds options to the members, lets CLI11 fill them, then makes the checks that need several
// options or a format of their own. An option that is not given leaves its member's default in
// place. The members can be partly filled when an exit status comes back.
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

    // check sees the raw text before it is converted to frames; needs turns the option into a
    // usage error when --headless is absent.
    CLI::Option* framesOption = app.add_option("--frames", frames,
                                               "Frames to render (default 1, or the "
                                               "length of the --input script)")
                                    ->check(wholeNumber(1u, 100000000u))
                                    ->needs(headlessFlag);
    app.add_option("--tick-ms", tickMs, "Virtual milliseconds before each frame (default 10)")
        ->check(wholeNumber(1u, 3600000u))
        ->needs(headlessFlag);
    app.add_option("--input", inputFile, "Input script: FRAME KEY down|up, FRAME mouse DX DY, FRAME click")
        ->needs(headlessFlag);
    app.add_option("--screenshot", screenshotFile, "Write the last frame as an RGB PNG")->needs(headlessFlag);
    // A pair makes the option take two values, K and DIR. K has no wholeNumber check, so zero is
    // refused after the parse.
    std::pair<std::uint32_t, std::string> every{0, ""};
    CLI::Option* everyOption =
        app.add_option("--screenshot-every", every, "Write every K-th frame as DIR/frame-NNNNNN.png")
            ->type_name("K DIR")
            ->needs(headlessFlag);
    // Neither needs nor excludes --headless, so it is accepted in both modes.
    app.add_option("--stats", statsFile, "Write one JSON line per frame to FILE ('-': standard output)");
    app.add_flag("--bench", bench, "Time the frames with the real clock and print the figures")
        ->needs(headlessFlag);

    // The texts of --camera, --size and --span-kernel land in locals first and are interpreted
    // after the parse. CLI11 holds references to them, so they must stay alive until app.parse has
    // returned.
    std::string cameraText;
    CLI::Option* cameraOption =
        app.add_option("--camera", cameraText, "Start the camera at X,Y,Z, looking YAW degrees round (0: along +z) "
                                               "and PITCH up")
            ->type_name("X,Y,Z[,YAW[,PITCH]]");
    app.add_option("--camera-zone", cameraZone, "The --camera's zone by name (a level source's zones)")
        ->needs(cameraOption);

    std::string size;
    CLI::Option* sizeOption =
        app.add_option("--size", size, "Picture size in pixels (default 640x400; width a multiple of 4)")
            ->type_name("WxH");
    app.add_flag("--reference-raster", referenceRaster,
                 "Draw with the plain single-threaded rasterizer the fast paths are checked against");
    // 0 is refused on the command line, so a threads value of 0 can only mean that the option was
    // not given.
    app.add_option("--threads", threads, "Rendering threads (default: one per processor the program may run on)")
        ->check(wholeNumber(1, 1024));
    std::string kernelName;
    CLI::Option* kernelOption =
        app.add_option("--span-kernel", kernelName,
                       "Span kernel of the fast rasterizer; this processor runs " + runnableSpanKernelNames() +
                           " (default " + std::string(spanKernelName(bestSpanKernel())) + ")")
            ->type_name("NAME");

    // excludes is the reverse of needs: the window's options are usage errors together with
    // --headless, which keeps scale at 1 in a headless run.
    CLI::Option* scaleOption = app.add_option("--scale", scale, "Window: integer zoom of the picture (default 1)")
                                   ->check(wholeNumber(1, 16))
                                   ->excludes(headlessFlag);
    CLI::Option* fullscreenOption =
        app.add_flag("--fullscreen", fullscreen, "Window: start fullscreen (Alt+Enter toggles)")->excludes(headlessFlag);
    app.add_option("--record", recordFile, "Window: write the session's input as an input script")
        ->excludes(headlessFlag);
    CLI::Option* vsyncOption =
        app.add_flag("--no-vsync", noVsync, "Window: draw every step at once, not only those the display's refresh shows")
            ->excludes(headlessFlag);
    app.add_option("--play", playFile, "Window: play an input script or a --record-ing on the virtual clock")
        ->excludes(headlessFlag);
    CLI::Option* configOption =
        app.add_option("--config", configFile,
                       "Window: the settings file (default $XDG_CONFIG_HOME/quarnel/settings.toml)")
            ->excludes(headlessFlag);
    app.add_flag("--no-config", noConfig, "Window: read and write no settings file")
        ->excludes(headlessFlag)
        ->excludes(configOption);
    app.footer("Keys in the window (rebound in the settings file's [keys] table):\n" + WindowActions::keysHelp() +
               "  Alt+Enter toggles fullscreen; the left mouse button toggles mouse look.");
    app.add_flag("--watch", watch,
                 "Window: compile and reload the level whenever it (or a picture it uses) changes")
        ->excludes(headlessFlag);

    // The checks after app.parse stay inside the try because their ValidationError is a
    // ParseError, so they end in the same message, usage text and ExitUsage as CLI11's own errors.
    // Success is a ParseError as well, so its handler has to come first, or --help would be
    // reported as a failure.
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
        if (sizeOption->count() > 0) {
            readSize(size, width, height);
        }
        if (cameraOption->count() > 0) {
            std::string why;
            camera = CameraStart::parse(cameraText, why);
            if (!camera) {
                throw CLI::ValidationError("--camera", why);
            }
        }
        // Without the option, spanKernel keeps bestSpanKernel() from its initializer.
        if (kernelOption->count() > 0) {
            spanKernel = readSpanKernel(kernelName);
        }
        // Dividing the limit avoids multiplying a side by the zoom, and scale is at least 1, so it
        // never divides by zero. Rounding down loses nothing: for a 1280x800 picture, zoom 12
        // gives 16384 / 12 = 1365 and passes, while zoom 13 gives 1260 and is refused.
        if (std::max(width, height) > maxWindowSide / scale) {
            throw CLI::ValidationError("--scale", "a " + std::to_string(width) + "x" +
                                                      std::to_string(height) + " picture zoomed by " +
                                                      std::to_string(scale) + " is wider or taller than " +
                                                      std::to_string(maxWindowSide) + " pixels");
        }
    } catch (const CLI::Success& e) {
        // --help or --version
        return app.exit(e, out, err);
    } catch (const CLI::ParseError& e) {
        err << "quarnel: " << e.what() << "\n\n" << app.help();
        return ExitUsage;
    }
    // The counts tell an explicit --frames 1 from the untouched default of 1, which the values
    // alone cannot. They are set only when the parse succeeds.
    framesGiven = framesOption->count() > 0;
    scaleGiven = scaleOption->count() > 0;
    sizeGiven = sizeOption->count() > 0;
    fullscreenGiven = fullscreenOption->count() > 0;
    // True when --no-vsync was given, as no option turns vsync on.
    vsyncGiven = vsyncOption->count() > 0;
    return std::nullopt;
}

} // namespace quarnel
