// The headless frame loop. Per frame: move the virtual clock on by tick-ms, deliver that frame's
// events, render, then write statistics and screenshots.
#include "host/HeadlessRunner.h"

#include "base/Clock.h"
#include "base/SteadyTimeSource.h"
#include "base/VirtualTimeSource.h"
#include "engine/Canvas3D.h"
#include "host/BenchReport.h"
#include "host/CameraStart.h"
#include "host/ExitStatus.h"
#include "host/InputScript.h"
#include "host/LevelLoader.h"
#include "host/PngWriter.h"
#include "host/ScriptPlayer.h"
#include "host/StatsWriter.h"
#include "host/StopSignals.h"
#include "io/InputFile.h"
#include "io/OutputFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

namespace quarnel {

const char* HeadlessRunner::benchPath() {
    return ScriptPlayer::benchPath();
}

// The options and both streams are kept by reference and must outlive the runner; the path is its
// own copy.
HeadlessRunner::HeadlessRunner(const Options& options, std::string levelPath, std::ostream& out,
                               std::ostream& err)
    : options(options), levelPath(std::move(levelPath)), out(out), err(err) {}

// An input file wins over the built-in bench path. With neither, the script stays empty and run()
// uses the frame count of the options.
bool HeadlessRunner::readScript(InputScript& script) {
    if (!options.inputFile.empty()) {
        return script.readFile(options.inputFile, err);
    }
    std::vector<std::string> errors;
    if (options.bench) {
        return script.parse(std::string(ScriptPlayer::benchPath()), errors);
    }
    return true;
}

bool HeadlessRunner::writePicture(const Canvas3D& canvas, const std::string& path) {
    std::string error;
    if (!PngWriter::write(path, canvas.getPicture(), canvas.getPictureWidth(), canvas.getPictureHeight(),
                          canvas.getStride(), &error)) {
        err << "quarnel: cannot write the screenshot " << error << "\n";
        return false;
    }
    return true;
}

int HeadlessRunner::run() {
    InputScript script;
    if (!readScript(script)) {
        return ExitFailure;
    }
    std::uint32_t frames = options.frames;
    // A frame count given by the user wins over the script's length: a script of 300 frames
    // renders 300 without one, but only 50 when 50 is given.
    if (!options.framesGiven && script.length() > 0) {
        frames = script.length();
    }

    StatsWriter stats;
    std::string error;
    // Without a statistics file the writer is never opened, yet the loop still calls write() and
    // the end close(), so the run relies on both succeeding then.
    if (!options.statsFile.empty() && !stats.open(options.statsFile, &error)) {
        err << "quarnel: cannot write the statistics " << error << "\n";
        return ExitFailure;
    }
    if (options.screenshotEvery != 0) {
        std::error_code failed;
        // The error_code form reports a failure instead of throwing; a folder that already exists
        // is not a failure.
        std::filesystem::create_directories(options.screenshotDir, failed);
        if (failed) {
            err << "quarnel: cannot make the folder " << options.screenshotDir << ": " << failed.message()
                << "\n";
            return ExitFailure;
        }
    }
    // Every picture's place is checked now, not after minutes of rendering.
    const std::string firstEvery =
        options.screenshotEvery == 0
            ? std::string()
            : (std::filesystem::path(options.screenshotDir) / "frame-000001.png").string();
    // The numbered name only probes the folder: with screenshotEvery 10 the first picture really
    // written is frame-000010.png. An empty entry means that kind of picture is off.
    for (const std::string& picture : {options.screenshotFile, firstEvery}) {
        if (!picture.empty() && !OutputFile::checkWritable(picture, OutputFile::Kind::Whole, &error)) {
            err << "quarnel: cannot write the screenshot " << error << "\n";
            return ExitFailure;
        }
        if (!picture.empty()) {
            // What a run killed while writing a picture here left behind.
            const std::string folder = std::filesystem::path(picture).parent_path().string();
            // A bare file name has an empty parent path, which means the current folder.
            OutputFile::clearLeftovers(folder.empty() ? "." : folder);
        }
    }

    ScriptPlayer player(script, options.tickMs);
    SteadyTimeSource real; // only --bench reads it, for the figures; the content never does
    const std::uint64_t realPerSecond = real.frequency();
    auto nanoseconds = [realPerSecond](std::uint64_t counts) {
        // Floating point, because counts times 1e9 would overflow 64 bits beyond about 18.4e9
        // counts, some 18 seconds of a nanosecond counter.
        return static_cast<std::uint64_t>(static_cast<long double>(counts) * 1.0e9L /
                                          static_cast<long double>(realPerSecond));
    };

    BenchReport report(options.bench ? frames : 0);
    const std::uint64_t loadStart = real.counter();
    LevelBuilder::ZoneNames zoneNames;
    std::unique_ptr<Canvas3D> canvas = LevelLoader::load(levelPath, err, options, nullptr, &zoneNames);
    if (!canvas) {
        return ExitBadLevel;
    }
    if (!CameraStart::placeFrom(options, *canvas, zoneNames, err)) {
        return ExitFailure;
    }
    // Taken after the camera is placed, so the load figure includes that as well as the loading.
    report.setLoadNanoseconds(nanoseconds(real.counter() - loadStart));
    // The client area is the picture itself, so the picture sits at offset (0, 0).
    canvas->setPictureSize(options.width, options.height);
    canvas->resize(options.width, options.height);

    // A signal ends the run after the frame it came in, with that frame's files whole and no
    // temporary left behind.
    const StopSignals signals;
    // Frames count from 1, so statistics, picture names and the signal message agree on the
    // number.
    for (std::uint32_t frame = 1; frame <= frames; ++frame) {
        // Checked between frames, so a frame once begun is completed with its statistics and
        // picture. The status follows the shell's convention: signal 2 gives 130. This exit skips
        // the final screenshot and the bench report.
        if (StopSignals::received() != 0) {
            stats.close(&error);
            err << "quarnel: stopped by signal " << StopSignals::received() << " before frame " << frame << "\n";
            return 128 + StopSignals::received();
        }
        // Comes before the timer starts, so delivering the script's events is not counted as
        // rendering; they must be in place before renderFrame() for this frame to show them.
        player.beginFrame(*canvas);
        const std::uint64_t renderStart = options.bench ? real.counter() : 0;
        canvas->renderFrame();
        if (options.bench) {
            // Added before any file is written, so the statistics and screenshots don't weigh on
            // the frame's time.
            report.addFrame(nanoseconds(real.counter() - renderStart));
        }
        if (!stats.write(frame, player.tickCount(), *canvas, &error)) {
            err << "quarnel: cannot write the statistics " << error << "\n";
            return ExitFailure;
        }
        // The zero test must come first, as it guards the remainder. With screenshotEvery 10 and
        // 25 frames, frames 10 and 20 are written.
        if (options.screenshotEvery != 0 && frame % options.screenshotEvery == 0) {
            char name[32];
            // Zero padding keeps the names in frame order up to 999999; the longest 32-bit number
            // needs 21 bytes with its terminator, so the buffer suffices.
            std::snprintf(name, sizeof name, "frame-%06u.png", static_cast<unsigned>(frame));
            if (!writePicture(*canvas, (std::filesystem::path(options.screenshotDir) / name).string())) {
                return ExitFailure;
            }
        }
    }
    // The canvas still holds the last rendered frame here, so this picture shows the end of the
    // run.
    if (!options.screenshotFile.empty() && !writePicture(*canvas, options.screenshotFile)) {
        return ExitFailure;
    }
    // Closing can fail too, and that makes the whole run fail even though all frames were
    // rendered.
    if (!stats.close(&error)) {
        err << "quarnel: cannot write the statistics " << error << "\n";
        return ExitFailure;
    }
    // Printed last, so a run that failed to write one of its files gives no figures.
    if (options.bench) {
        report.print(out, levelPath, options.tickMs,
                     std::uint64_t(canvas->getPictureWidth()) * std::uint64_t(canvas->getPictureHeight()));
    }
    return ExitNormal;
}

} // namespace quarnel
