// The headless frame loop. Per frame: move the virtual clock on by tick-ms, deliver that frame's
// events, render, then write statistics and screenshots.
#include "host/HeadlessRunner.h"

#include "engine/Canvas3D.h"
#include "engine/Clock.h"
#include "engine/SteadyTimeSource.h"
#include "engine/VirtualTimeSource.h"
#include "host/BenchReport.h"
#include "host/ExitStatus.h"
#include "host/InputScript.h"
#include "host/LevelLoader.h"
#include "host/PngWriter.h"
#include "host/StatsWriter.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

namespace quarnel {

namespace {

// Installs a time source for the life of the run and restores the real clock afterwards.
class ClockInstallation {
public:
    explicit ClockInstallation(TimeSource& source) { Clock::setSource(&source); }
    ~ClockInstallation() { Clock::setSource(nullptr); }
    ClockInstallation(const ClockInstallation&) = delete;
    ClockInstallation& operator=(const ClockInstallation&) = delete;
};

// A walk and look around of 600 frames: forward, a half turn, forward again, strafing, pitching
// up and down, climbing and a mouse-look sweep.
constexpr const char* benchScript = R"(# the built-in benchmark path
1 W down
121 W up
121 D down
211 D up
211 W down
331 W up
331 Left down
391 Left up
391 Right down
451 Right up
451 Up down
481 Up up
481 Down down
511 Down up
511 PageUp down
531 PageUp up
531 PageDown down
551 PageDown up
551 click
552 mouse 40 0
560 mouse 40 10
570 mouse -40 -10
580 mouse 0 0
590 click
600 end
)";

} // namespace

const char* HeadlessRunner::benchPath() {
    return benchScript;
}

HeadlessRunner::HeadlessRunner(const Options& options, std::string levelPath, std::ostream& out,
                               std::ostream& err)
    : options(options), levelPath(std::move(levelPath)), out(out), err(err) {}

bool HeadlessRunner::readScript(InputScript& script) {
    std::vector<std::string> errors;
    if (!options.inputFile.empty()) {
        std::ifstream in(options.inputFile);
        if (!in) {
            err << "quarnel: cannot read the input script " << options.inputFile << "\n";
            return false;
        }
        if (!script.parse(in, errors)) {
            for (const std::string& error : errors) {
                err << "quarnel: " << options.inputFile << ": " << error << "\n";
            }
            return false;
        }
        return true;
    }
    if (options.bench) {
        return script.parse(std::string(benchScript), errors);
    }
    return true;
}

bool HeadlessRunner::writePicture(const Canvas3D& canvas, const std::string& path) {
    std::string error;
    if (!PngWriter::write(path, canvas.getPixels(), Canvas3D::pictureWidthPixels,
                          Canvas3D::pictureHeightPixels, Canvas3D::stride, &error)) {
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
    if (!options.framesGiven && script.length() > 0) {
        frames = script.length();
    }

    StatsWriter stats;
    std::string error;
    if (!options.statsFile.empty() && !stats.open(options.statsFile, &error)) {
        err << "quarnel: cannot write the statistics " << error << "\n";
        return ExitFailure;
    }
    if (options.screenshotEvery != 0) {
        std::error_code failed;
        std::filesystem::create_directories(options.screenshotDir, failed);
        if (failed) {
            err << "quarnel: cannot make the folder " << options.screenshotDir << ": " << failed.message()
                << "\n";
            return ExitFailure;
        }
    }

    VirtualTimeSource clock(startTick);
    // Every counter reading moves on by one tick: the overlay's frame timer, which reads it at a
    // frame's start and end, measures tick-ms per frame, so it shows 1000 / tick-ms frames per second.
    clock.setReadStep(std::uint64_t(options.tickMs) * (VirtualTimeSource::countsPerSecond / 1000));
    ClockInstallation installed(clock);
    SteadyTimeSource real; // only --bench reads it, for the figures; the content never does
    const std::uint64_t realPerSecond = real.frequency();
    auto nanoseconds = [realPerSecond](std::uint64_t counts) {
        return static_cast<std::uint64_t>(static_cast<long double>(counts) * 1.0e9L /
                                          static_cast<long double>(realPerSecond));
    };

    BenchReport report(options.bench ? frames : 0);
    const std::uint64_t loadStart = real.counter();
    std::unique_ptr<Canvas3D> canvas = LevelLoader::load(levelPath, err, options.threads, options.referenceRaster);
    if (!canvas) {
        return ExitBadLevel;
    }
    report.setLoadNanoseconds(nanoseconds(real.counter() - loadStart));
    canvas->resize(Canvas3D::pictureWidthPixels, Canvas3D::pictureHeightPixels);

    const std::vector<InputScript::Event>& events = script.events();
    std::size_t next = 0;
    for (std::uint32_t frame = 1; frame <= frames; ++frame) {
        clock.advanceMs(options.tickMs);
        for (; next < events.size() && events[next].frame == frame; ++next) {
            const InputScript::Event& event = events[next];
            switch (event.type) {
            case InputScript::Type::Key:
                canvas->keyEvent(event.virtualKey, event.pressed);
                break;
            case InputScript::Type::Mouse:
                // As in the window: movement reaches the engine only under mouse look.
                if (canvas->isMouseLook()) {
                    canvas->mouseMove(event.dx, event.dy);
                }
                break;
            case InputScript::Type::Click:
                canvas->setMouseLook(!canvas->isMouseLook());
                break;
            }
        }
        const std::uint64_t renderStart = options.bench ? real.counter() : 0;
        canvas->renderFrame();
        if (options.bench) {
            report.addFrame(nanoseconds(real.counter() - renderStart));
        }
        stats.write(frame, clock.tickCount(), *canvas);
        if (options.screenshotEvery != 0 && frame % options.screenshotEvery == 0) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%06u.png", static_cast<unsigned>(frame));
            if (!writePicture(*canvas, (std::filesystem::path(options.screenshotDir) / name).string())) {
                return ExitFailure;
            }
        }
    }
    if (!options.screenshotFile.empty() && !writePicture(*canvas, options.screenshotFile)) {
        return ExitFailure;
    }
    if (!stats.close(&error)) {
        err << "quarnel: cannot write the statistics " << error << "\n";
        return ExitFailure;
    }
    if (options.bench) {
        report.print(out, levelPath, options.tickMs,
                     std::uint64_t(Canvas3D::pictureWidthPixels) * Canvas3D::pictureHeightPixels);
    }
    return ExitNormal;
}

} // namespace quarnel
