// The sample test levels flown through on a fixed course, drawn by the reference rasterizer and by
// the fast paths at 1, 2, 3 and one thread per core: every tenth frame must be the same bytes.

#include "base/Clock.h"
#include "base/Logging.h"
#include "base/VirtualTimeSource.h"
#include "effects/Random.h"
#include "engine/Action.h"
#include "engine/Camera.h"
#include "engine/Canvas3D.h"
#include "engine/Engine.h"
#include "levelfile/MapWriter.h"
#include "raster/Renderer.h"
#include "raster/SpanKernel.h"
#include "support/SampleLevels.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quarnel {
namespace {

// The legs are frames 0-39 turning, 40-79 walking, 80-109 pitching and 110-159 strafing. A
// multiple of ten keeps the last frame among the pictures.
constexpr int courseFrames = 160;

// The pictures of the course, every tenth frame: turn, walk, pitch and strafe with the overlay on.
std::vector<std::vector<std::uint8_t>> fly(const std::string& path, int threads, bool reference,
                                           SpanKernel kernel = SpanKernel::Scalar) {
    // Each run starts at tick 1000 and moves on 10 ms per frame, so what the clock drives depends
    // on the frame number and not on how fast a kernel or thread count draws.
    VirtualTimeSource clock(1000);
    Clock::setSource(&clock);
    Random::reset(); // every run's particles from the start of the sequence
    Logging::instance()->setInfoEnabled(false);
    std::vector<std::vector<std::uint8_t>> pictures;
    {
        // The inner block destroys the canvas while the virtual clock is still installed, and
        // leaves the next run to start with a fresh one.
        std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
        // ASSERT_TRUE would not compile here: it returns without a value, and this function
        // returns the pictures.
        EXPECT_TRUE(canvas->loadLevel(path.c_str()));
        Engine& engine = *canvas->getEngine();
        engine.getRenderer()->setThreadCount(threads);
        engine.getRenderer()->setReferenceRaster(reference);
        engine.getRenderer()->setSpanKernel(kernel);
        canvas->resize(Canvas3D::pictureWidthPixels, Canvas3D::pictureHeightPixels);
        Camera& camera = *engine.getCamera();
        for (int frame = 0; frame < courseFrames; ++frame) {
            clock.advanceMs(10);
            camera.turnState = frame < 40 ? Camera::TurnRight : Camera::Idle;
            camera.walkState = frame >= 40 && frame < 80 ? Camera::Forward : Camera::Idle;
            camera.pitchState = frame >= 80 && frame < 110 ? Camera::PitchPlus : Camera::Idle;
            camera.strafeState = frame >= 110 ? Camera::Right : Camera::Idle;
            // One press and release: the ten pictures up to frame 99 come before the switch, the
            // six from frame 109 on after it.
            if (frame == 100) {
                engine.handleAction(Action::SwitchStatistics, true);
                engine.handleAction(Action::SwitchStatistics, false);
            }
            canvas->renderFrame();
            if (frame % 10 == 9) {
                const std::uint8_t* pixels = canvas->getPixels();
                // The bytes are copied because the canvas is gone by the time the runs are
                // compared.
                pictures.emplace_back(pixels, pixels + Canvas3D::stride * Canvas3D::pictureHeightPixels);
            }
        }
    }
    // The clock is a local variable, so it must be detached before the function returns.
    Clock::setSource(nullptr);
    return pictures;
}

TEST(TestLevelRaster, EverySampleLevelIsTheSameWithTheFastRasterizerAtEveryKernelAndThreadCount) {
    test::TempDir dir;
    for (const std::string& name : samples::names()) {
        LevelData level;
        ASSERT_TRUE(samples::byName(name, level));
        const std::string path = dir.file(name + ".dat");
        ASSERT_TRUE(MapWriter().writeFile(level, path, nullptr));
        const auto reference = fly(path, 1, true);
        // 160 / 10 = 16 pictures; without this check, two empty runs would count as equal.
        ASSERT_EQ(reference.size(), static_cast<std::size_t>(courseFrames / 10));
        for (const SpanKernel kernel : runnableSpanKernels()) {
            // On a machine with one to three cores the last entry repeats an earlier count, which
            // costs time but changes no result.
            for (int threads : {1, 2, 3, Renderer::coreCount()}) {
                const auto fast = fly(path, threads, false, kernel);
                ASSERT_EQ(fast.size(), reference.size());
                for (std::size_t i = 0; i < reference.size(); ++i) {
                    // Picture i was taken after frame 10 * i + 9, so i = 3 is reported as frame
                    // 39.
                    EXPECT_EQ(fast[i], reference[i]) << name << ", frame " << 10 * i + 9 << ", threads " << threads
                                                     << ", " << spanKernelName(kernel) << " spans";
                }
            }
        }
    }
}

} // namespace
} // namespace quarnel
