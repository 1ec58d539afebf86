// The command line of the quarnel program, shared by the window host and the headless mode:
// what to load, how to run and what to write. Parsed with CLI11.
#pragma once

#include "raster/SpanKernel.h"

#include "host/CameraStart.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quarnel {

class Options {
public:
    virtual ~Options() = default;

    // main: parses the arguments after the program name. Returns an exit status when the program
    // must end now (--help and --version print to out and give 0; a bad command line prints the
    // reason and the usage to err and gives ExitUsage); nothing when the program should run.
    std::optional<int> parse(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

    // Largest window side that --size and --scale may ask for together.
    static constexpr int maxWindowSide = 16384;

    // The version line --version prints.
    static std::string versionText();

    std::string level;                 // first argument; empty: Map.dat beside the executable
    bool headless = false;             // render without a window, driven by the virtual clock
    std::uint32_t frames = 1;          // frames a headless run renders (see framesGiven)
    bool framesGiven = false;          // --frames was given; otherwise the input script sets the length
    std::uint32_t tickMs = 10;         // virtual milliseconds added before each headless frame
    std::string inputFile;             // headless input script; empty: none
    std::string screenshotFile;        // PNG of the last headless frame; empty: none
    std::uint32_t screenshotEvery = 0; // K of --screenshot-every; 0: off
    std::string screenshotDir;         // DIR of --screenshot-every
    std::string statsFile;             // JSON lines, one per frame; "-" is standard output; empty: none
    bool bench = false;                // headless benchmark with real-clock timing
    int width = 640;                   // picture size the frames are rendered at (--size WxH)
    int height = 400;
    bool referenceRaster = false; // draw with the plain single-threaded rasterizer
    int threads = 0;              // rendering threads; 0: one per processor core
    SpanKernel spanKernel = bestSpanKernel(); // one this processor runs
    int scale = 1;                // window: integer zoom of the picture
    bool fullscreen = false;      // window: start fullscreen
    std::string recordFile;       // window: write the session's input as an input script
    bool watch = false;           // window: rebuild and reload the level when its files change
    bool noVsync = false;         // window: present as soon as a frame is drawn, not at the display's refresh
    std::string playFile;         // window: an input script (or recording) played on the virtual clock
    std::string configFile;       // window: the settings file; empty: the default place
    bool noConfig = false;        // window: read and write no settings
    bool scaleGiven = false;      // these were on the command line, so the settings do not set them
    bool sizeGiven = false;
    bool fullscreenGiven = false;
    bool vsyncGiven = false;
    std::optional<CameraStart> camera; // --camera: where the camera starts; nullopt: the level's camera
    std::string cameraZone;            // --camera-zone: its zone by name (a level source's)
};

} // namespace quarnel
