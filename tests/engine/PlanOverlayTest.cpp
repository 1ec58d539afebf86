// The plan over whole frames: Tab switches it, it draws the level's walls and portals where the
// level has them, the camera's mark and cone follow the camera, and with the plan off the picture
// is what it was without it.
#include "CanvasFixture.h"

#include "base/VirtualTimeSource.h"
#include "effects/Random.h"
#include "engine/Action.h"
#include "engine/Camera.h"
#include "engine/Canvas3D.h"
#include "engine/Engine.h"
#include "support/SampleLevels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace quarnel {
namespace {

using Bgr = std::array<std::uint8_t, 3>;

constexpr Bgr Wall{235, 235, 235};
constexpr Bgr Portal{255, 140, 60};
constexpr Bgr Door{20, 130, 230};
constexpr Bgr CameraMark{32, 224, 32};

// Two halls of 512 x 512 units side by side (x from -256 to 768, z from -256 to 256) in a 640 x 400
// picture: 616 x 376 pixels inside the 12-pixel margin give 77/128 pixels a unit, the plan 616 x 308
// pixels, centred: x = 12 + (x + 256) * 77/128, y = 46 + (256 - z) * 77/128.
int pixelX(float x) {
    return static_cast<int>(12.0f + (x + 256.0f) * 0.6015625f);
}
int pixelY(float z) {
    return static_cast<int>(46.0f + (256.0f - z) * 0.6015625f);
}

class PlanOverlayTest : public test::CanvasFixture {
protected:
    void SetUp() override {
        start(clock);
        load(samples::halls(2));
    }
    Bgr at(int x, int y) const {
        const std::uint8_t* p =
            engine->getPicture() + (static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)) * 3;
        return {p[0], p[1], p[2]};
    }
    void tab() {
        canvas->keyEvent(Key::Tab, true);
        canvas->keyEvent(Key::Tab, false);
    }
    std::vector<std::uint8_t> picture() const {
        return {engine->getPicture(), engine->getPicture() + 640 * 400 * 3};
    }

    VirtualTimeSource clock;
};

TEST_F(PlanOverlayTest, TabSwitchesThePlanOnAndOff) {
    EXPECT_FALSE(engine->isPlanOn());
    EXPECT_TRUE(canvas->keyEvent(Key::Tab, true)); // a switch: the picture is drawn again
    canvas->keyEvent(Key::Tab, false);
    EXPECT_TRUE(engine->isPlanOn());
    tab();
    EXPECT_FALSE(engine->isPlanOn());
}

TEST_F(PlanOverlayTest, WallsPortalsAndDoorsAreDrawnWhereTheLevelHasThem) {
    tab();
    frames(clock, 1);
    struct Case {
        const char* what;
        float x;
        float z;
        Bgr colour;
    };
    const Case cases[] = {
        {"the first hall's far wall at x -256", -256.0f, 0.0f, Wall},
        {"the second hall's far wall at x 768", 768.0f, 100.0f, Wall},
        {"the top wall at z 256", -150.0f, 256.0f, Wall},
        {"the bottom wall at z -256", 600.0f, -256.0f, Wall},
        {"the portal between the halls at x 256", 256.0f, -120.0f, Portal},
        {"the sliding door at z 240", -30.0f, 240.0f, Door},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(at(pixelX(c.x), pixelY(c.z)), c.colour);
    }
    EXPECT_EQ(pixelX(-256.0f), 12);
    EXPECT_EQ(pixelX(768.0f), 628);
}

TEST_F(PlanOverlayTest, TheCameraMarkAndConeFollowTheCamera) {
    tab();
    frames(clock, 1);
    const Camera& camera = *engine->getCamera();
    const int x0 = pixelX(camera.position.x);
    const int y0 = pixelY(camera.position.z);
    EXPECT_EQ(at(x0, y0), CameraMark);
    // Heading +z: the cone opens up the picture, its far side a sixth of the height above.
    EXPECT_EQ(at(x0, y0 - 58), CameraMark);
    EXPECT_NE(at(x0, y0 + 58), CameraMark);

    canvas->keyEvent(Key::W, true);
    frames(clock, 30);
    canvas->keyEvent(Key::W, false);
    frames(clock, 1);
    const int x1 = pixelX(camera.position.x);
    const int y1 = pixelY(camera.position.z);
    EXPECT_EQ(x1, x0);
    EXPECT_LT(y1, y0 - 10) << "the camera walked along +z";
    EXPECT_EQ(at(x1, y1), CameraMark);
    EXPECT_NE(at(x0, y0), CameraMark) << "the old mark is gone with the picture under it";
}

TEST_F(PlanOverlayTest, ThePlanOffLeavesThePictureAsWithout) {
    // The same frames twice from the load, the second time with the plan on for two of them.
    const auto run = [&](VirtualTimeSource& source, bool withPlan) {
        canvas.reset();
        Random::reset(); // the particles draw from the process's one sequence
        start(source);
        load(samples::halls(2));
        frames(source, 3);
        if (withPlan) {
            tab();
        }
        frames(source, 2);
        const std::vector<std::uint8_t> during = picture();
        if (withPlan) {
            tab();
        }
        frames(source, 2);
        return std::pair{during, picture()};
    };
    VirtualTimeSource first;
    VirtualTimeSource second;
    const auto [plainDuring, plainAfter] = run(first, false);
    const auto [planDuring, planAfter] = run(second, true);
    EXPECT_NE(planDuring, plainDuring);
    EXPECT_EQ(planAfter, plainAfter);
}

TEST_F(PlanOverlayTest, TheStatisticsOverlayStaysOverThePlan) {
    const auto run = [&](VirtualTimeSource& source, bool statistics, bool withPlan) {
        canvas.reset();
        Random::reset();
        start(source);
        load(samples::halls(2));
        if (statistics) {
            canvas->keyEvent(Key::F1, true);
            canvas->keyEvent(Key::F1, false);
        }
        if (withPlan) {
            tab();
        }
        frames(source, 3);
        return picture();
    };
    VirtualTimeSource first;
    VirtualTimeSource second;
    VirtualTimeSource third;
    const std::vector<std::uint8_t> plain = run(first, false, false);
    const std::vector<std::uint8_t> text = run(second, true, false);
    const std::vector<std::uint8_t> both = run(third, true, true);
    int glyphPixels = 0;
    int hidden = 0;
    for (std::size_t i = 0; i < plain.size(); i += 3) {
        if (plain[i] != text[i] || plain[i + 1] != text[i + 1] || plain[i + 2] != text[i + 2]) {
            ++glyphPixels;
            hidden += both[i] != text[i] || both[i + 1] != text[i + 1] || both[i + 2] != text[i + 2];
        }
    }
    EXPECT_GT(glyphPixels, 1000);
    EXPECT_EQ(hidden, 0) << "of " << glyphPixels << " pixels of the overlay's text";
}

TEST_F(PlanOverlayTest, AStoreyAboveIsDrawnOnlyWhenTheCameraIsInIt) {
    // Halls of 1024 x 512 units from y 0 to 256, and a room of 256 x 256 above them: two height bands.
    LevelData level = samples::halls(2);
    level.zones.push_back(
        ZoneRecord::box(3, {0.0, 256.0, 0.0}, {256.0, 512.0, 256.0}, level.zones[0].tiles[2].materialId));
    canvas.reset();
    start(clock);
    load(level);
    tab();
    frames(clock, 1);
    EXPECT_EQ(at(pixelX(-256.0f), pixelY(0.0f)), Wall) << "the halls' band, at the halls' scale";
    Camera& camera = *engine->getCamera();
    camera.position.set(128.0f, 320.0f, 128.0f);
    camera.currentZone = 3;
    frames(clock, 1);
    // The room alone: 376 / 256 pixels a unit, its 376 pixels centred across 616 (x 132 to 508).
    EXPECT_EQ(at(132, 200), Wall) << "the room's wall at x 0";
    EXPECT_EQ(at(508, 200), Wall) << "the room's wall at x 256";
    EXPECT_NE(at(pixelX(-256.0f), pixelY(0.0f)), Wall) << "the halls below are not drawn";
}

TEST_F(PlanOverlayTest, TheFramesAfterTheFirstAllocateNoLists) {
    tab();
    frames(clock, 2);
    const auto* lines = engine->getPlanOverlay().getLines().data();
    const auto* squares = engine->getPlanOverlay().getSquares().data();
    frames(clock, 5);
    EXPECT_EQ(engine->getPlanOverlay().getLines().data(), lines);
    EXPECT_EQ(engine->getPlanOverlay().getSquares().data(), squares);
}

} // namespace
} // namespace quarnel
