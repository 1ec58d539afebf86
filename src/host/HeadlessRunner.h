// The headless mode: loads the level as the window host does, resizes to the picture size of the
// options (640 x 400 unless --size says otherwise) and renders frames on a virtual clock, feeding
// the input script through the same facade calls the window makes, writing screenshots and
// statistics; with --bench it also times the frames for real.
#pragma once

#include "host/Options.h"
#include "host/ScriptPlayer.h"

#include <cstdint>
#include <ostream>
#include <string>

namespace quarnel {

class Canvas3D;
class InputScript;

class HeadlessRunner {
public:
    // Tick count before the first frame; the first frame is rendered at startTick + tick-ms.
    static constexpr std::uint32_t startTick = ScriptPlayer::startTick;

    HeadlessRunner(const Options& options, std::string levelPath, std::ostream& out, std::ostream& err);
    virtual ~HeadlessRunner() = default;

    // The program's entry point, once the level file is known to open: returns the exit status.
    int run();

    // The camera path of --bench without --input, in the input-script format.
    static const char* benchPath();

private:
    bool readScript(InputScript& script);
    bool writePicture(const Canvas3D& canvas, const std::string& path);

    const Options& options;
    std::string levelPath;
    std::ostream& out;
    std::ostream& err;
};

} // namespace quarnel
