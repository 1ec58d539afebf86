// The scripted runs' player: each frame's events reach the facade before that frame, on a clock
// that moves tick-ms per frame from the start tick, and the clock installed before comes back.
#include "host/ScriptPlayer.h"

#include "base/Clock.h"
#include "base/VirtualTimeSource.h"
#include "engine/Camera.h"
#include "engine/Canvas3D.h"
#include "engine/Engine.h"
#include "host/InputScript.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quarnel {
namespace {

InputScript parsed(const std::string& text) {
    InputScript script;
    std::vector<std::string> errors;
    EXPECT_TRUE(script.parse(text, errors)) << (errors.empty() ? "" : errors.front());
    return script;
}

TEST(ScriptPlayer, DeliversEachFramesEventsBeforeThatFrameOnTickMsSteps) {
    std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
    canvas->resize(Canvas3D::pictureWidthPixels, Canvas3D::pictureHeightPixels);
    const Camera& camera = *canvas->getEngine()->getCamera();
    const Engine& engine = *canvas->getEngine();
    // Movement before the click is not under mouse look and must not reach the engine.
    const InputScript script =
        parsed("1 mouse 5 0\n2 W down\n3 click\n3 mouse 10 -4\n4 W up\n4 click\n6 end\n");

    struct Expected {
        std::uint32_t tick;
        std::int32_t walkState;
        bool mouseLook;
        std::int32_t mouseTotalX;
        std::int32_t mouseTotalY;
    };
    const std::vector<Expected> frames{
        {1025, Camera::Idle, false, 0, 0},     {1050, Camera::Forward, false, 0, 0},
        {1075, Camera::Forward, true, 10, -4}, {1100, Camera::Idle, false, 10, -4},
        {1125, Camera::Idle, false, 10, -4},
    };
    ScriptPlayer player(script, 25);
    EXPECT_EQ(Clock::tickCount(), ScriptPlayer::startTick);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        player.beginFrame(*canvas);
        EXPECT_EQ(player.frame(), i + 1);
        EXPECT_EQ(player.tickCount(), frames[i].tick);
        EXPECT_EQ(Clock::tickCount(), frames[i].tick);
        EXPECT_EQ(camera.walkState, frames[i].walkState);
        EXPECT_EQ(canvas->isMouseLook(), frames[i].mouseLook);
        EXPECT_EQ(engine.getMouseTotalX(), frames[i].mouseTotalX);
        EXPECT_EQ(engine.getMouseTotalY(), frames[i].mouseTotalY);
        canvas->renderFrame();
    }
}

// A key's release ends what its press started, whatever mouse look did in between: A and D turn
// with mouse look off and strafe with it on, and a click while one is held must not leave the
// turn or the strafe running for ever.
TEST(ScriptPlayer, AKeysReleaseEndsWhatItsPressStartedAcrossAMouseLookClick) {
    struct Case {
        const char* script;
        bool turns; // the press turned (mouse look off); otherwise it strafed
    };
    const Case cases[] = {
        {"1 A down\n5 click\n10 A up\n30 end\n", true},
        {"1 D down\n5 click\n10 D up\n30 end\n", true},
        {"1 click\n2 A down\n5 click\n10 A up\n30 end\n", false},
        {"1 click\n2 D down\n5 click\n10 D up\n30 end\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
        canvas->resize(Canvas3D::pictureWidthPixels, Canvas3D::pictureHeightPixels);
        const Camera& camera = *canvas->getEngine()->getCamera();
        const Vec startHeading = camera.heading;
        const Vec startPosition = camera.position;
        ScriptPlayer player(parsed(c.script), 10);
        Vec heading;
        Vec position;
        for (int frame = 1; frame <= 30; ++frame) {
            player.beginFrame(*canvas);
            canvas->renderFrame();
            if (frame == 10) {
                // The key did its work while held ...
                EXPECT_NE(camera.heading.x == startHeading.x && camera.heading.z == startHeading.z, c.turns);
                EXPECT_NE(camera.position.x == startPosition.x && camera.position.z == startPosition.z, !c.turns);
                heading = camera.heading;
                position = camera.position;
            } else if (frame > 10) {
                // ... and nothing after its release.
                EXPECT_EQ(camera.turnState, Camera::Idle) << "frame " << frame;
                EXPECT_EQ(camera.strafeState, Camera::Idle) << "frame " << frame;
                EXPECT_EQ(camera.heading.x, heading.x) << "frame " << frame;
                EXPECT_EQ(camera.heading.z, heading.z) << "frame " << frame;
                EXPECT_EQ(camera.position.x, position.x) << "frame " << frame;
                EXPECT_EQ(camera.position.z, position.z) << "frame " << frame;
            }
        }
    }
}

TEST(ScriptPlayer, PutsBackTheClockSourceInstalledBeforeIt) {
    VirtualTimeSource page(77);
    Clock::setSource(&page);
    {
        ScriptPlayer player(parsed("3 end\n"), 10);
        EXPECT_NE(Clock::source(), &page);
        EXPECT_EQ(Clock::tickCount(), ScriptPlayer::startTick);
    }
    EXPECT_EQ(Clock::source(), &page);
    EXPECT_EQ(Clock::tickCount(), 77u);
    Clock::setSource(nullptr);
}

} // namespace
} // namespace quarnel
