// A frame split into the world's step and its picture: a host that steps every tick and draws
// only some of the steps sees, at each step it draws, the picture and the world of a host that
// renders every step; drawing again moves nothing.
#include "CanvasFixture.h"

#include "effects/Random.h"
#include "engine/Action.h"
#include "engine/Camera.h"
#include "support/TestLevels.h"
#include "world/Tile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace quarnel {
namespace {

constexpr int steps = 120;

// What a step leaves: the camera's place and view, and the picture when it was drawn.
struct Step {
    std::array<float, 9> camera{};
    std::vector<std::uint8_t> picture; // empty when the step was not drawn
    bool secondZone = false;           // the step showed tiles of the second zone
    bool particles = false;            // and particles
};

class FrameSplit : public test::CanvasFixture {
protected:
    void SetUp() override { start(clock); }

    // The full level: a walk towards the portal to the second zone (a shifting texture and an
    // animation behind it) up to the wall, then a turn left to the particles; `drawn(i)` says how
    // step i (from 1) is taken: 2 rendered, 1 stepped and drawn, 0 stepped only.
    template <typename Drawn> std::vector<Step> walk(Drawn drawn) {
        canvas.reset(); // the last walk's level goes first
        canvas.reset(Canvas3D::instance());
        Random::reset();
        LevelData level = test::fullLevel();
        // A particle's picture turns once per drawing (its flip-book is the sprite mapper's), so
        // the particles here have one picture: all else of a drawn step is the same.
        level.particleSystems.front().spriteIndices = {0};
        load(level);
        engine->getCamera()->heading.set(1.0f, 0.0f, 0.0f); // towards the portal
        engine->getCamera()->viewDirection.set(1.0f, 0.0f, 0.0f);
        std::vector<Step> out;
        for (int i = 1; i <= steps; ++i) {
            clock.advanceMs(10);
            if (i == 2) {
                canvas->actionEvent(Action::WalkForward, true);
            }
            if (i == 30) {
                canvas->actionEvent(Action::WalkForward, false);
                canvas->actionEvent(Action::TurnLeft, true);
            }
            if (i == 108) {
                canvas->actionEvent(Action::TurnLeft, false);
            }
            if (drawn(i) == 2) {
                canvas->renderFrame();
            } else {
                canvas->advanceFrame();
                if (drawn(i) == 1) {
                    canvas->drawFrame();
                }
            }
            Step step;
            const Camera& camera = *engine->getCamera();
            step.camera = {camera.position.x,      camera.position.y,      camera.position.z,
                           camera.heading.x,       camera.heading.y,       camera.heading.z,
                           camera.viewDirection.x, camera.viewDirection.y, camera.viewDirection.z};
            if (drawn(i) != 0) {
                const std::uint8_t* picture = canvas->getPicture();
                step.picture.assign(picture, picture + Canvas3D::stride * Canvas3D::pictureHeightPixels);
                const std::vector<Tile*>& tiles = engine->getVisibleTiles();
                step.secondZone = std::any_of(tiles.begin(), tiles.end(), [](const Tile* t) { return t->zoneId == 2; });
                step.particles = !engine->getVisibleParticles().empty();
            }
            out.push_back(step);
        }
        return out;
    }

    VirtualTimeSource clock{1000};
};

TEST_F(FrameSplit, StepsDrawnOnlyAtARefreshShowWhatEveryStepDrawnShows) {
    const std::vector<Step> every = walk([](int) { return 2; });
    // A 60 Hz display's share of 100 steps a second: three of every five steps are drawn.
    const auto refresh = [](int i) { return i % 5 == 1 || i % 5 == 3 || i % 5 == 4 ? 1 : 0; };
    const std::vector<Step> some = walk(refresh);
    ASSERT_NE(every.front().camera, every.back().camera) << "the walk moves";
    EXPECT_TRUE(every.front().secondZone && !every.front().particles) << "the walk starts towards the portal";
    EXPECT_TRUE(!every.back().secondZone && every.back().particles) << "and ends at the particles";
    int compared = 0;
    for (int i = 0; i < steps; ++i) {
        ASSERT_EQ(some[i].camera, every[i].camera) << "step " << i + 1;
        if (!some[i].picture.empty()) {
            ASSERT_EQ(some[i].picture, every[i].picture) << "step " << i + 1;
            ++compared;
        }
    }
    EXPECT_EQ(compared, steps / 5 * 3);
}

TEST_F(FrameSplit, DrawingAgainMovesNothingAndGivesTheSamePicture) {
    const std::vector<Step> every = walk([](int) { return 2; });
    ASSERT_TRUE(every.back().particles);
    const std::uint64_t stepsTaken = engine->getFrameCount();
    for (int i = 0; i < 3; ++i) {
        clock.advanceMs(10);
        canvas->drawFrame();
    }
    const std::uint8_t* picture = canvas->getPicture();
    EXPECT_EQ(std::vector<std::uint8_t>(picture, picture + every.back().picture.size()), every.back().picture);
    EXPECT_EQ(engine->getFrameCount(), stepsTaken);
    const Camera& camera = *engine->getCamera();
    EXPECT_EQ(every.back().camera,
              (std::array<float, 9>{camera.position.x, camera.position.y, camera.position.z, camera.heading.x,
                                    camera.heading.y, camera.heading.z, camera.viewDirection.x,
                                    camera.viewDirection.y, camera.viewDirection.z}));
}

} // namespace
} // namespace quarnel
