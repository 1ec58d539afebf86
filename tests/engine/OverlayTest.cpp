// The statistics overlay inside whole frames: its timing and ten-frame mean, its three lines and
// their drawing with the level's font.
#include "CanvasFixture.h"

#include "base/Clock.h"
#include "base/TimeSource.h"
#include "engine/Action.h"
#include "engine/Camera.h"
#include "engine/Canvas3D.h"
#include "engine/Engine.h"
#include "levelfile/LevelData.h"
#include "lighting/SurfaceCache.h"
#include "raster/Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace quarnel {
namespace {

// A clock whose high-resolution counter moves on by `step` counts at every reading: the frame
// timer reads it at the start and at the overlay, so every frame lasts step microseconds.
class SteppingTimeSource : public TimeSource {
public:
    std::uint32_t tickCount() override { return tick; }
    std::uint64_t counter() override {
        count += step;
        return count;
    }
    std::uint64_t frequency() override { return 1000000; }

    std::uint32_t tick = 1000;
    std::uint64_t count = 0;
    std::uint64_t step = 20000;
};

class OverlayTest : public test::CanvasFixture {
protected:
    void SetUp() override { start(clock); }
    void switchStatistics() { ASSERT_TRUE(engine->handleAction(Action::SwitchStatistics, true)); }
    // Renders a frame whose measured passes last the given microseconds.
    void frame(std::uint64_t microseconds) {
        clock.step = microseconds;
        clock.tick += 10;
        canvas->renderFrame();
    }
    std::string line(std::size_t i) const { return engine->getText().getLines().at(i)->text.data(); }
    std::string framesField() const {
        const std::string first = line(0);
        return first.substr(0, first.find(','));
    }

    SteppingTimeSource clock;
};

TEST_F(OverlayTest, NineFramesShowZeroThenTheTenthTheMeanOfTenRates) {
    load(LevelData::minimal());
    switchStatistics();
    const float initialTurn = engine->getCamera()->turnSpeed;
    for (int i = 1; i <= 9; ++i) {
        frame(i <= 5 ? 20000 : 10000); // 50 and 100 frames per second
        EXPECT_EQ(framesField(), "Frames=0.0") << i;
        EXPECT_EQ(engine->getFramesPerSecond(), 0.0f);
        EXPECT_EQ(engine->getCamera()->turnSpeed, initialTurn);
    }
    frame(10000);
    EXPECT_EQ(framesField(), "Frames=75.0");
    EXPECT_EQ(engine->getFramesPerSecond(), 750.0f * 0.1f);
    // The camera's turning speed follows the new rate in the same frame.
    EXPECT_FLOAT_EQ(engine->getCamera()->turnSpeed, degToRad(2.0f) * (40.0f / 75.0f));
    for (int i = 1; i <= 9; ++i) {
        frame(20000);
        EXPECT_EQ(framesField(), "Frames=75.0") << i; // until the next tenth frame
    }
    frame(20000);
    EXPECT_EQ(framesField(), "Frames=50.0");
    EXPECT_EQ(engine->getFramesPerSecond(), 50.0f);
    EXPECT_FLOAT_EQ(engine->getCamera()->turnSpeed, degToRad(2.0f) * (40.0f / 50.0f));
}

TEST_F(OverlayTest, WhileOffNothingIsTimedOrWrittenAndTheSumWaits) {
    load(LevelData::minimal());
    switchStatistics();
    for (int i = 0; i < 4; ++i) {
        frame(20000);
    }
    const std::string lastLine3 = line(2);
    switchStatistics(); // off
    for (int i = 0; i < 3; ++i) {
        frame(1000); // a thousand frames per second: would change the mean if it counted
        EXPECT_EQ(engine->getText().getCount(), 3);
        EXPECT_EQ(line(2), lastLine3);
        EXPECT_EQ(engine->getFramesPerSecond(), 0.0f);
    }
    switchStatistics(); // on again: six more overlay frames make ten
    for (int i = 0; i < 5; ++i) {
        frame(20000);
        EXPECT_EQ(framesField(), "Frames=0.0");
    }
    frame(20000);
    EXPECT_EQ(framesField(), "Frames=50.0");
    switchStatistics(); // off: the rate freezes
    frame(1000);
    EXPECT_EQ(engine->getFramesPerSecond(), 50.0f);
}

TEST_F(OverlayTest, TheLinesShowTheCountsTheSwitchesTheCameraAndTheMouse) {
    load(LevelData::minimal());
    switchStatistics();
    frame(20000);
    ASSERT_EQ(engine->getText().getCount(), 3);
    ASSERT_EQ(engine->getText().getLines().size(), 3u);
    const std::string counts = "Frames=0.0, Tiles=" + std::to_string(engine->getVisibleTiles().size()) +
                               ", Triangles=" + std::to_string(engine->getRenderer()->getTriangleCount()) +
                               ", Surfaces=" + std::to_string(engine->getSurfaceCache()->liveCount()) +
                               " Zone=1";
    EXPECT_GT(engine->getRenderer()->getTriangleCount(), 0); // the counts are the frame's, not zeros
    EXPECT_EQ(line(0), counts);
    EXPECT_EQ(line(1), "Ambient Light = ON, Directional Light = ON, Lightmaps = ON");
    EXPECT_EQ(line(2), "Camera x=0.0, y=64.0, z=0.0 - Mouse: X=0, Y=0");
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(engine->getText().getLines()[i]->x, 10);
        EXPECT_EQ(engine->getText().getLines()[i]->y, 10 + 12 * static_cast<int>(i));
    }

    struct Case {
        Action action; // the switch turned
        const char* expected;
    };
    const Case cases[] = {
        {Action::SwitchAmbient, "Ambient Light = OFF, Directional Light = ON, Lightmaps = ON"},
        {Action::SwitchDirectional, "Ambient Light = OFF, Directional Light = OFF, Lightmaps = ON"},
        {Action::SwitchLightMaps, "Ambient Light = OFF, Directional Light = OFF, Lightmaps = OFF"},
        {Action::SwitchAmbient, "Ambient Light = ON, Directional Light = OFF, Lightmaps = OFF"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(engine->handleAction(c.action, true));
        frame(20000);
        EXPECT_EQ(line(1), c.expected);
    }

    ASSERT_TRUE(canvas->mouseMove(-20, 30));
    ASSERT_TRUE(canvas->mouseMove(15, -18));
    engine->getCamera()->position.set(12.3f, 64.0f, -250.7f);
    engine->getCamera()->currentZone = -1;
    frame(20000);
    EXPECT_EQ(line(0), "Frames=0.0, Tiles=0, Triangles=0, Surfaces=" +
                           std::to_string(engine->getSurfaceCache()->liveCount()) + " Zone=-1");
    EXPECT_EQ(line(2), "Camera x=12.3, y=64.0, z=-250.7 - Mouse: X=-5, Y=12");
    EXPECT_EQ(engine->getText().getLines().size(), 3u); // the records are reused
}

TEST_F(OverlayTest, TheLinesAreDrawnWithTheLevelsFontOnlyWhileOn) {
    LevelData level = LevelData::minimal();
    level.font.setColor(1, 250, 20, 10);                              // red 250, green 20, blue 10
    std::fill(level.font.pixels.begin(), level.font.pixels.end(), 1); // every glyph a full block
    load(level);
    auto pixel = [&](const std::uint8_t* picture, int column, int row) {
        const std::uint8_t* p = picture + row * Canvas3D::stride + column * 3;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const std::array<int, 3> ink = {250, 20, 10}; // the palette entry's bytes, reversed
    frame(20000);
    const std::vector<std::uint8_t> scene(canvas->getPixels(), canvas->getPixels() + 400 * Canvas3D::stride);
    const std::uint8_t* now = canvas->getPixels();
    EXPECT_NE(pixel(scene.data(), 10, 10), ink);
    switchStatistics();
    frame(20000);
    for (const int row : {10, 22, 34, 46}) {
        EXPECT_EQ(pixel(now, 10, row), ink) << row;
    }
    const int lineEnd = 10 + 9 * static_cast<int>(line(1).size());
    EXPECT_EQ(pixel(now, lineEnd - 1, 25), ink);
    // Outside the lines the picture is the scene's: left of column 10, above row 10, below the
    // third line's last row 46, right of the second line.
    for (const auto [column, row] :
         {std::array{9, 10}, std::array{10, 9}, std::array{10, 47}, std::array{lineEnd, 25}}) {
        EXPECT_EQ(pixel(now, column, row), pixel(scene.data(), column, row)) << column << "," << row;
    }
    switchStatistics();
    frame(20000);
    EXPECT_EQ(pixel(now, 10, 10), pixel(scene.data(), 10, 10)); // the next frame's walls cover the text
}

} // namespace
} // namespace quarnel
