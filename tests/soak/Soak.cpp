// The soak: flies the camera on a seeded random path (walk, strafe, climb, turn, pitch, mouse look,
// light switches, brightness, overlay) through a level for N frames and fails on a frame that writes
// outside the frame buffer or on heap growth after the warm-up; sanitizer builds add their reports.
//
//   quarnel_soak [--level NAME | --file PATH] [--frames N] [--seed S] [--warmup W] [--canvas-buffer]
//                [--reloads R]
//
// NAME is a sample level (minimal, full, halls, cycle). The frames go into a copy of the facade's
// bitmap (header and pixels) framed by canary bytes, checked after every frame; --canvas-buffer
// draws into the facade's own bitmap instead and checks only its header. The heap is measured after
// the warm-up and every 1000 frames after it, each time right after a light switch has been flipped
// twice, which empties the surface cache; more live blocks or bytes than after the warm-up fail.
// --reloads R then reloads the level R times in place (as the window's watch mode does), with ten
// frames after each; the heap after every reload must not grow beyond that after the first.
#include "HeapCounter.h"

#include "base/Clock.h"
#include "base/Logging.h"
#include "base/VirtualTimeSource.h"
#include "engine/Action.h"
#include "engine/Camera.h"
#include "engine/Canvas3D.h"
#include "engine/Engine.h"
#include "engine/EngineIO.h"
#include "levelfile/LevelData.h"
#include "levelfile/MapWriter.h"
#include "support/SampleLevels.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace quarnel::soak {

namespace {

struct Options {
    std::string level = "halls";
    std::string file;
    std::int64_t frames = 5000;
    std::uint64_t seed = 1;
    std::int64_t warmup = -1; // -1: a fifth of the frames, at most 500
    bool canvasBuffer = false;
    std::int64_t reloads = 0;
};

// Growth allowed between the first and any later heap checkpoint: the few lists that keep their
// storage may still find a larger frame than the warm-up showed them. The largest is the
// renderer's list of set-up triangles: a frame some hundreds of triangles larger than any of the
// warm-up grows it by about a hundred kilobytes.
constexpr std::int64_t allowedBlocks = 16;
constexpr std::int64_t allowedBytes = 192 * 1024;
constexpr std::size_t canaryBytes = 4096;
constexpr std::int64_t lostFrames = 30; // frames without a visible tile before the camera is brought back
constexpr std::uint8_t canary = 0xA5;

// splitmix64: the same path for the same seed on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : state(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 .. n - 1.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    bool chance(int oneIn) { return below(oneIn) == 0; }
    // lo .. hi.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }

private:
    std::uint64_t state;
};

// One movement axis: its two keys, at most one held.
struct Axis {
    const char* name;
    int keys[2];
    bool rarelyHeld = false; // released four times as often as pressed
    int held = 0;            // the held key, 0 for none
};

class Flight {
public:
    Flight(Canvas3D& canvas, std::uint64_t seed) : canvas(canvas), random(seed) {}

    // Before each frame: changes what is held, repeats held keys, moves the mouse, flips switches.
    void step() {
        for (Axis& axis : axes) {
            if (random.chance(20)) {
                // Climbing has no collision; held as long as the rest it would soon leave the level.
                const int choice = random.below(axis.rarelyHeld ? 10 : 3);
                setHeld(axis, choice >= 2 ? 0 : axis.keys[choice]);
            } else if (axis.held != 0 && random.chance(8)) {
                canvas.keyEvent(axis.held, true); // the keyboard's auto-repeat
            }
        }
        if (random.chance(300)) {
            for (Axis& axis : axes) {
                setHeld(axis, 0); // A and D change meaning with mouse look
            }
            canvas.setMouseLook(!canvas.isMouseLook());
            ++mouseToggles;
        }
        if (canvas.isMouseLook()) {
            const int reach = random.chance(100) ? 2000 : 20;
            canvas.mouseMove(random.between(-reach, reach), random.between(-reach, reach));
        }
        static constexpr int switches[] = {Key::F1 + 1, Key::F1 + 2, Key::F1 + 3};
        for (int key : switches) {
            if (random.chance(400)) {
                press(key);
                ++switchFlips;
            }
        }
        if (random.chance(500)) {
            press(Key::F1);
        }
        if (random.chance(500)) {
            press(random.chance(2) ? Key::F1 + 5 : Key::F1 + 6);
        }
    }

    // A key struck once: down, then up.
    void press(int key) {
        canvas.keyEvent(key, true);
        canvas.keyEvent(key, false);
    }

    int mouseToggles = 0;
    int switchFlips = 0;

private:
    void setHeld(Axis& axis, int key) {
        if (axis.held == key) {
            return;
        }
        if (axis.held != 0) {
            canvas.keyEvent(axis.held, false);
        }
        axis.held = key;
        if (key != 0) {
            canvas.keyEvent(key, true);
        }
    }

    Canvas3D& canvas;
    Random random;
    Axis axes[5] = {{"walk", {Key::W, Key::S}},
                    {"strafe", {Key::Left, Key::Right}},
                    {"turn", {Key::A, Key::D}},
                    {"pitch", {Key::Up, Key::Down}},
                    {"climb", {Key::PageUp, Key::PageDown}, true}};
};

// The camera as the level put it, to bring it back now and then from wherever the flight took it.
struct CameraStart {
    explicit CameraStart(const Camera& camera)
        : position(camera.position), heading(camera.heading), viewDirection(camera.viewDirection),
          zone(camera.currentZone) {}
    void restore(Camera& camera) const {
        camera.position = position;
        camera.heading = heading;
        camera.viewDirection = viewDirection;
        camera.currentZone = zone;
    }
    Vec position;
    Vec heading;
    Vec viewDirection;
    std::int32_t zone;
};

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--level" && hasValue) {
            options.level = argv[++i];
        } else if (arg == "--file" && hasValue) {
            options.file = argv[++i];
        } else if (arg == "--frames" && hasValue) {
            options.frames = std::strtoll(argv[++i], nullptr, 10);
        } else if (arg == "--seed" && hasValue) {
            options.seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--warmup" && hasValue) {
            options.warmup = std::strtoll(argv[++i], nullptr, 10);
        } else if (arg == "--reloads" && hasValue) {
            options.reloads = std::strtoll(argv[++i], nullptr, 10);
        } else if (arg == "--canvas-buffer") {
            options.canvasBuffer = true;
        } else {
            return false;
        }
    }
    return options.frames > 0 && options.reloads >= 0;
}

bool levelBytes(const Options& options, std::vector<std::uint8_t>& bytes) {
    if (!options.file.empty()) {
        std::ifstream in(options.file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "soak: cannot read %s\n", options.file.c_str());
            return false;
        }
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }
    LevelData level;
    if (!samples::byName(options.level, level)) {
        std::fprintf(stderr, "soak: no sample level %s\n", options.level.c_str());
        return false;
    }
    bytes = MapWriter().write(level);
    return true;
}

struct Checkpoint {
    std::int64_t frame;
    std::int64_t blocks;
    std::int64_t bytes;
};

int run(const Options& options) {
    std::vector<std::uint8_t> bytes;
    if (!levelBytes(options, bytes)) {
        return 2;
    }
    std::int64_t errorLines = 0;
    Logging::instance()->setSink([&errorLines](const LogEntry& entry) {
        if (entry.level == LogLevel::Error) {
            ++errorLines;
        }
    });
    VirtualTimeSource time(1000);
    Clock::setSource(&time);

    std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
    Engine* engine = canvas ? canvas->getEngine() : nullptr;
    if (engine == nullptr || !EngineIO::instance()->load(bytes.data(), bytes.size())) {
        std::fprintf(stderr, "soak: the level does not load\n");
        return 2;
    }
    engine->prepareLighting();
    canvas->resize(Canvas3D::pictureWidthPixels, Canvas3D::pictureHeightPixels);

    // The guarded copy of the bitmap: canary, header, pixels, canary.
    std::vector<std::uint8_t> guarded;
    std::uint8_t* bitmap = nullptr;
    if (options.canvasBuffer) {
        bitmap = const_cast<std::uint8_t*>(canvas->getBitmap().data());
    } else {
        guarded.assign(canaryBytes + Canvas3D::frameBufferSize + canaryBytes, canary);
        bitmap = guarded.data() + canaryBytes;
        std::memcpy(bitmap, canvas->getBitmap().data(), Canvas3D::frameBufferSize);
        engine->resize(Canvas3D::pictureWidthPixels, Canvas3D::pictureHeightPixels,
                       bitmap + Canvas3D::headerSize);
    }
    std::uint8_t header[Canvas3D::headerSize];
    std::memcpy(header, bitmap, sizeof header);
    const auto buffersIntact = [&]() {
        if (std::memcmp(header, bitmap, sizeof header) != 0) {
            return false;
        }
        if (guarded.empty()) {
            return true;
        }
        const std::uint8_t* after = bitmap + Canvas3D::frameBufferSize;
        for (std::size_t i = 0; i < canaryBytes; ++i) {
            if (guarded[i] != canary || after[i] != canary) {
                return false;
            }
        }
        return true;
    };

    Flight flight(*canvas, options.seed);
    const CameraStart start(*engine->getCamera());
    Random returns(options.seed ^ 0x5EEDULL);
    const std::int64_t warmup =
        options.warmup >= 0 ? options.warmup : std::min<std::int64_t>(500, options.frames / 5);
    std::vector<Checkpoint> checkpoints;
    const auto checkpoint = [&](std::int64_t frame) {
        flight.press(Key::F1 + 3); // light maps off and on again: every cached surface is freed
        flight.press(Key::F1 + 3);
        checkpoints.push_back({frame, liveBlocks(), liveBytes()});
    };

    int failures = 0;
    std::int64_t teleports = 0;
    std::int64_t emptyRun = 0; // frames in a row that showed no tile: the camera has left the level
    std::int64_t emptyFrames = 0;
    std::int64_t tilesDrawn = 0;
    for (std::int64_t frame = 0; frame < options.frames; ++frame) {
        if (frame == warmup || (frame > warmup && (frame - warmup) % 1000 == 0)) {
            checkpoint(frame);
        }
        if (emptyRun >= lostFrames || (frame > 0 && frame % 1000 == 0 && returns.chance(2))) {
            start.restore(*engine->getCamera());
            ++teleports;
            emptyRun = 0;
        }
        flight.step();
        canvas->renderFrame();
        const std::size_t visible = engine->getVisibleTiles().size();
        tilesDrawn += static_cast<std::int64_t>(visible);
        emptyRun = visible == 0 ? emptyRun + 1 : 0;
        emptyFrames += visible == 0 ? 1 : 0;
        if (!buffersIntact()) {
            std::fprintf(stderr, "soak: frame %" PRId64 " wrote outside the frame buffer\n", frame);
            ++failures;
            break;
        }
        time.advanceMs(10 + static_cast<std::uint32_t>(frame % 3));
    }
    const auto framesRun = static_cast<std::int64_t>(engine->getFrameCount());
    checkpoint(framesRun);

    // Reloads: each replaces the whole engine; what the old level held must all be given back.
    std::vector<Checkpoint> reloadPoints;
    reloadPoints.reserve(static_cast<std::size_t>(options.reloads)); // its own growth is not the engine's
    for (std::int64_t reload = 1; reload <= options.reloads && failures == 0; ++reload) {
        if (!canvas->reloadLevel(bytes.data(), bytes.size())) {
            std::fprintf(stderr, "soak: reload %" PRId64 " failed\n", reload);
            ++failures;
            break;
        }
        engine = canvas->getEngine();
        if (!options.canvasBuffer) {
            engine->resize(Canvas3D::pictureWidthPixels, Canvas3D::pictureHeightPixels,
                           bitmap + Canvas3D::headerSize);
        }
        // Off the default brightness the filter keeps a copy of the frame; every reload is measured
        // with it, so that the figures compare the same state.
        if (engine->getBrightnessStep() == 0) {
            flight.press(Key::F1 + 6);
        }
        for (int frame = 0; frame < 10; ++frame) {
            flight.step();
            canvas->renderFrame();
            time.advanceMs(10);
        }
        if (!buffersIntact()) {
            std::fprintf(stderr, "soak: reload %" PRId64 " wrote outside the frame buffer\n", reload);
            ++failures;
            break;
        }
        flight.press(Key::F1 + 3);
        flight.press(Key::F1 + 3);
        reloadPoints.push_back({reload, liveBlocks(), liveBytes()});
    }
    for (const Checkpoint& point : reloadPoints) {
        const Checkpoint& base = reloadPoints.front();
        if (point.blocks > base.blocks + allowedBlocks || point.bytes > base.bytes + allowedBytes) {
            std::fprintf(stderr,
                         "soak: heap grew over the reloads: reload %" PRId64 " has %" PRId64
                         " blocks, %" PRId64 " bytes; reload 1 had %" PRId64 " blocks, %" PRId64 " bytes\n",
                         point.frame, point.blocks, point.bytes, base.blocks, base.bytes);
            ++failures;
            break;
        }
    }
    if (!reloadPoints.empty()) {
        std::printf("soak: %zu reloads; heap after the first %" PRId64 " blocks, %" PRId64
                    " bytes, after the last %+" PRId64 " blocks, %+" PRId64 " bytes\n",
                    reloadPoints.size(), reloadPoints.front().blocks, reloadPoints.front().bytes,
                    reloadPoints.back().blocks - reloadPoints.front().blocks,
                    reloadPoints.back().bytes - reloadPoints.front().bytes);
    }

    const Checkpoint& first = checkpoints.front();
    const Checkpoint& last = checkpoints.back();
    std::int64_t mostBlocks = 0;
    std::int64_t mostBytes = 0;
    for (const Checkpoint& point : checkpoints) {
        mostBlocks = std::max(mostBlocks, point.blocks - first.blocks);
        mostBytes = std::max(mostBytes, point.bytes - first.bytes);
    }
    for (const Checkpoint& point : checkpoints) {
        if (point.blocks > first.blocks + allowedBlocks || point.bytes > first.bytes + allowedBytes) {
            std::fprintf(stderr,
                         "soak: heap grew after the warm-up: frame %" PRId64 " has %" PRId64
                         " blocks, %" PRId64 " bytes; frame %" PRId64 " had %" PRId64 " blocks, %" PRId64
                         " bytes\n",
                         point.frame, point.blocks, point.bytes, first.frame, first.blocks, first.bytes);
            ++failures;
            break;
        }
    }
    const Camera& camera = *engine->getCamera();
    std::printf("soak: level %s, %" PRId64 " frames, seed %" PRIu64
                ", %d switch flips, %d mouse-look toggles, %" PRId64
                " returns to the start; camera ends in zone %d at (%.1f, %.1f, %.1f)\n",
                options.file.empty() ? options.level.c_str() : options.file.c_str(), framesRun, options.seed,
                flight.switchFlips, flight.mouseToggles, teleports, static_cast<int>(camera.currentZone),
                static_cast<double>(camera.position.x), static_cast<double>(camera.position.y),
                static_cast<double>(camera.position.z));
    std::printf("soak: %.1f tiles a frame on average, %" PRId64 " frames showed none\n",
                static_cast<double>(tilesDrawn) / static_cast<double>(std::max<std::int64_t>(framesRun, 1)),
                emptyFrames);
    std::printf("soak: heap after the warm-up (frame %" PRId64 ") %" PRId64 " blocks, %" PRId64
                " bytes; at the end %+" PRId64 " blocks, %+" PRId64 " bytes (at most %+" PRId64 ", %+" PRId64
                " at %zu checkpoints); peak %" PRId64 " bytes; %" PRId64 " error lines logged\n",
                first.frame, first.blocks, first.bytes, last.blocks - first.blocks, last.bytes - first.bytes,
                mostBlocks, mostBytes, checkpoints.size(), peakBytes(), errorLines);
    std::printf("soak: frame buffer %s\n", failures == 0 ? "intact" : "damaged or heap grew");
    canvas.reset();
    Clock::setSource(nullptr);
    return failures == 0 ? 0 : 1;
}

} // namespace

} // namespace quarnel::soak

int main(int argc, char** argv) {
    quarnel::soak::Options options;
    if (!quarnel::soak::parse(argc, argv, options)) {
        std::fprintf(
            stderr,
            "usage: %s [--level NAME | --file PATH] [--frames N] [--seed S] [--warmup W] [--canvas-buffer] "
            "[--reloads R]\n",
            argv[0]);
        return 2;
    }
    return quarnel::soak::run(options);
}
