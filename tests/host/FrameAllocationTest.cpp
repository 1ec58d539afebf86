// Heap allocations per frame, counted: at every demo view, once its script has brought the camera
// there and the first frames have made the surfaces, a frame allocates nothing, at one thread and
// at one per core, and with the plan on.
#include "base/Clock.h"
#include "base/Logging.h"
#include "base/VirtualTimeSource.h"
#include "engine/Action.h"
#include "engine/Canvas3D.h"
#include "engine/Engine.h"
#include "host/InputScript.h"
#include "raster/Renderer.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quarnel {
namespace {

constexpr int settleFrames = 10;  // after the script: the first frames at the view, not counted
constexpr int countedFrames = 20; // then these must allocate nothing

// Plays the view script into the canvas, frame by frame as the headless mode does.
void playScript(Canvas3D& canvas, VirtualTimeSource& clock, const InputScript& script) {
    std::size_t next = 0;
    const std::vector<InputScript::Event>& events = script.events();
    for (std::uint32_t frame = 1; frame <= script.length(); ++frame) {
        clock.advanceMs(10);
        for (; next < events.size() && events[next].frame == frame; ++next) {
            const InputScript::Event& event = events[next];
            if (event.type == InputScript::Type::Key) {
                canvas.keyEvent(event.virtualKey, event.pressed);
            } else if (event.type == InputScript::Type::Mouse) {
                if (canvas.isMouseLook()) {
                    canvas.mouseMove(event.dx, event.dy);
                }
            } else {
                canvas.setMouseLook(!canvas.isMouseLook());
            }
        }
        canvas.renderFrame();
    }
}

TEST(FrameAllocations, NoFrameAtADemoViewAllocatesOnceItsSurfacesAreMade) {
    int views = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QUARNEL_DEMO_VIEWS)) {
        if (entry.path().extension() != ".txt") {
            continue;
        }
        ++views;
        std::ifstream in(entry.path());
        InputScript script;
        std::vector<std::string> errors;
        ASSERT_TRUE(script.parse(in, errors)) << entry.path();
        for (const auto& [threads, plan] :
             {std::pair{1, false}, std::pair{Renderer::coreCount(), false}, std::pair{1, true}}) {
            VirtualTimeSource clock(1000);
            Clock::setSource(&clock);
            Logging::instance()->setInfoEnabled(false);
            std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
            ASSERT_TRUE(canvas->loadLevel(QUARNEL_DEMO_MAP));
            canvas->getEngine()->getRenderer()->setThreadCount(threads);
            canvas->resize(Canvas3D::pictureWidthPixels, Canvas3D::pictureHeightPixels);
            playScript(*canvas, clock, script);
            if (plan) { // the plan over the picture: its lists keep their storage too
                canvas->keyEvent(Key::Tab, true);
                canvas->keyEvent(Key::Tab, false);
            }
            for (int i = 0; i < settleFrames; ++i) {
                clock.advanceMs(10);
                canvas->renderFrame();
            }
            const std::int64_t before = test::allocationCount();
            for (int i = 0; i < countedFrames; ++i) {
                clock.advanceMs(10);
                canvas->renderFrame();
            }
            EXPECT_EQ(test::allocationCount() - before, 0)
                << entry.path().filename() << " at " << threads
                << (plan ? " threads with the plan" : " threads") << ", over " << countedFrames << " frames";
            canvas.reset();
            Clock::setSource(nullptr);
        }
    }
    EXPECT_GE(views, 7);
}

} // namespace
} // namespace quarnel
