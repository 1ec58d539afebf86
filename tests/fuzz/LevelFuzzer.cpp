// The level fuzz target: any bytes are loaded as a level by the engine's own loader, its light maps
// are baked and a few frames are rendered from its camera with a fixed input script, all in memory.
// Every input's work is bounded by the bake's and the frames' budgets, so a slow input is a bug.
// libFuzzer drives it in the clang build; FuzzReplay.cpp feeds it files in every other build.
#include "FuzzTarget.h"

#include "animation/Animation.h"
#include "animation/AnimationManager.h"
#include "base/Clock.h"
#include "base/Logging.h"
#include "base/VirtualTimeSource.h"
#include "effects/Random.h"
#include "engine/Action.h"
#include "engine/Canvas3D.h"
#include "engine/Engine.h"
#include "engine/EngineIO.h"
#include "lighting/LightMapBaker.h"
#include "raster/Renderer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quarnel::fuzz {

namespace {

// One frame of the input script: keys pressed before it, keys released before it, mouse movement.
struct ScriptFrame {
    int press[6];
    int release[4];
    int mouseDx;
    int mouseDy;
    bool mouseLook;
};

// Every movement both ways (walk, strafe, climb, turn, pitch), mouse look, the overlay and two light
// switches (each makes every surface again under the new switches).
constexpr int F2 = Key::F1 + 1; // ambient light switch
constexpr int F4 = Key::F1 + 3; // light-map switch

constexpr ScriptFrame script[] = {
    {{Key::F1, Key::W, Key::A, Key::Up, 0, 0}, {0, 0, 0, 0}, 0, 0, false},
    {{Key::Right, Key::PageUp, F4, 0, 0, 0}, {Key::W, Key::A, Key::Up, 0}, 37, -11, true},
    {{Key::S, Key::Down, F2, Key::Left, Key::PageDown, Key::D},
     {Key::Right, Key::PageUp, 0, 0},
     -90,
     200,
     false},
};

constexpr std::uint32_t frameMs = 16; // one frame's worth of virtual time

// The picture is mostly a sixteenth of the real one across and down, with the same shape: the frame
// runs every pass the same way at a fraction of the pixels, so the fuzzer keeps its speed. One
// input in sixteen (by a hash of its bytes, so an input always gets the same) draws the full
// 640 x 400 picture, where the slow paths of large pictures show. The frame buffer has exactly
// the picture's size, so AddressSanitizer reports any write past it.
constexpr int smallWidth = Canvas3D::pictureWidthPixels / 16;
constexpr int smallHeight = Canvas3D::pictureHeightPixels / 16;
constexpr std::uint32_t fullPictureShare = 16;

bool drawsFullPicture(const std::uint8_t* data, std::size_t size) {
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ data[i]) * 16777619u;
    }
    return hash % fullPictureShare == 0;
}

} // namespace

void initialize() {
    Logging* log = Logging::instance();
    // Every line is still composed, including the debug ones; none is printed.
    log->setSink([](const LogEntry&) {});
    log->setDebugEnabled(true);
    LightMapBaker::setThreadCount(1);
}

int runLevel(const std::uint8_t* data, std::size_t size) {
    VirtualTimeSource time(1000);
    Clock::setSource(&time);
    Random::reset(); // the same bytes always draw the same particle motion
    {
        std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
        Engine* engine = canvas ? canvas->getEngine() : nullptr;
        EngineIO* loader = EngineIO::instance();
        if (engine != nullptr && loader != nullptr && loader->load(data, size)) {
            // The fast raster path on this thread alone: a pool of workers made and joined for
            // every input would take most of the fuzzer's time.
            if (Renderer* renderer = engine->getRenderer()) {
                renderer->setThreadCount(1);
            }
            engine->prepareLighting();
            const bool full = drawsFullPicture(data, size);
            const int pictureWidth = full ? Canvas3D::pictureWidthPixels : smallWidth;
            const int pictureHeight = full ? Canvas3D::pictureHeightPixels : smallHeight;
            std::vector<std::uint8_t> frameBuffer(static_cast<std::size_t>(pictureWidth) * pictureHeight * 3);
            engine->resize(pictureWidth, pictureHeight, frameBuffer.data());
            // Every animation starts, as walking up to its tiles would start it, so the frames run
            // their programs over whatever tiles the level gives them.
            if (AnimationManager* animations = AnimationManager::instance()) {
                for (std::size_t i = 0; i < animations->animations.size(); ++i) {
                    animations->trigger(animations->animations[i]->kind);
                }
            }
            for (const ScriptFrame& frame : script) {
                for (int key : frame.release) {
                    if (key != 0) {
                        canvas->keyEvent(key, false);
                    }
                }
                for (int key : frame.press) {
                    if (key != 0) {
                        canvas->keyEvent(key, true);
                    }
                }
                canvas->setMouseLook(frame.mouseLook);
                if (frame.mouseLook) {
                    canvas->mouseMove(frame.mouseDx, frame.mouseDy);
                }
                canvas->renderFrame();
                time.advanceMs(frameMs);
            }
        }
    }
    Clock::setSource(nullptr);
    return 0;
}

#ifndef QUARNEL_LEVEL_TARGET_ONLY // the structured target has entry points of its own
int runInput(const std::uint8_t* data, std::size_t size) {
    return runLevel(data, size);
}
#endif

} // namespace quarnel::fuzz

#ifndef QUARNEL_LEVEL_TARGET_ONLY
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quarnel::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return quarnel::fuzz::runLevel(data, size);
}
#endif
