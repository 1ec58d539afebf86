/*
 * Checks how a particle system turns a kind number into configured particles, then updates,
 * transforms and projects them. A test sets the kind, position and sprite indices and calls emit,
 * which builds the particle list the later calls work on. Time comes from a virtual clock and
 * random numbers from a sequence restarted before each test, so births and directions can be
 * compared with tabled values. Both are global state, so an extra draw or tick inside a test
 * shifts the results expected after it.
 */
#include "effects/PartikelSystem.h"

#include "base/Clock.h"
#include "base/VirtualTimeSource.h"
#include "effects/Random.h"
#include "effects/Sprite.h"
#include "geometry/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quarnel {
namespace {

constexpr std::uint32_t startTick = 1000;

class PartikelSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setSource(&clock);
        // Restarts the draws at 41, 18467, 6334 and so on; the direction and life tables below
        // hold only from this state.
        Random::reset();
    }
    // The source is a member of the fixture, so the global pointer to it is dropped before the
    // fixture is destroyed.
    void TearDown() override { Clock::setSource(nullptr); }

    // The indices go in before emit, because emit hands the listed pictures to the particles.
    // spriteCount is not cleared here, so a second call in one test would append to the first
    // list. The returned reference is to the fixture's own system.
    PartikelSystem& emitted(std::int32_t kind, std::vector<std::int32_t> indices = {}) {
        system.kind = kind;
        system.position = Vec(1, 2, 3);
        for (std::int32_t index : indices) {
            system.spriteIndices[static_cast<std::size_t>(system.spriteCount++)] = index;
        }
        system.emit(sprites);
        return system;
    }

    VirtualTimeSource clock{startTick};
    // Declared before system and so destroyed after it: the particles hold plain pointers to these
    // sprites.
    PartikelSystem::SpriteList sprites;
    PartikelSystem system;
};

void expectVec(const Vec& v, float x, float y, float z) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

// Takes the raw draw before scaling, which must not be the zero vector, since len divides. The
// draw (-4, 87, -1) at speed 10 gives a y of about 9.99.
void expectDirection(const Vec& velocity, double x, double y, double z, double speed) {
    const double len = std::sqrt(x * x + y * y + z * z);
    EXPECT_NEAR(velocity.x, x / len * speed, 1e-5);
    EXPECT_NEAR(velocity.y, y / len * speed, 1e-5);
    EXPECT_NEAR(velocity.z, z / len * speed, 1e-5);
}

TEST_F(PartikelSystemTest, FixedRecipesSetUpTheirParticlesAsTabled) {
    struct Recipe {
        std::int32_t kind;
        std::int32_t count;
        Vec velocity, gravity;
        std::uint32_t life, delayStep, framePeriod;
        std::uint8_t scaleWithDistance, fade;
        float scale;
    };
    const Recipe recipes[] = {
        {2, 1, Vec(5, 5, 0), Vec(0, 0.1f, 0), 10000, 0, 0, 1, 0, 1.0f},
        {3, 1, Vec(), Vec(), 0, 0, 50, 1, 0, 1.0f},
        {5, 3, Vec(0, 2, 0), Vec(), 500, 250, 0, 1, 1, 0.5f},
        {7, 1, Vec(), Vec(), 0, 10000, 100, 1, 0, 1.0f},
    };
    for (const Recipe& r : recipes) {
        PartikelSystem s;
        s.kind = r.kind;
        s.position = Vec(1, 2, 3);
        s.emit(sprites);
        ASSERT_EQ(s.particleCount, r.count) << r.kind;
        ASSERT_EQ(s.particles.size(), static_cast<std::size_t>(r.count)) << r.kind;
        for (std::size_t i = 0; i < s.particles.size(); ++i) {
            const Partikel& p = *s.particles[i];
            SCOPED_TRACE(testing::Message() << "kind " << r.kind << " particle " << i);
            expectVec(p.start, 1, 2, 3);
            expectVec(p.position, 1, 2, 3);
            expectVec(p.velocity, r.velocity.x, r.velocity.y, r.velocity.z);
            expectVec(p.gravity, r.gravity.x, r.gravity.y, r.gravity.z);
            EXPECT_EQ(p.randomVelocity, 0);
            EXPECT_EQ(p.life, r.life);
            // Delays grow with the index, so kind 5 waits 0, 250 and 500 ms. Kind 7 has a single
            // particle of index 0, which the product would turn into no delay, so its step is
            // taken whole.
            EXPECT_EQ(p.delay, r.delayStep * (r.kind == 7 ? 1 : i));
            EXPECT_EQ(p.framePeriod, r.framePeriod);
            EXPECT_EQ(p.scaleWithDistance, r.scaleWithDistance);
            EXPECT_EQ(p.fade, r.fade);
            EXPECT_EQ(p.scale, r.scale);
            EXPECT_EQ(p.state, Partikel::Waiting);
        }
    }
    EXPECT_EQ(Random::rand(), 41); // no fixed recipe draws
}

TEST_F(PartikelSystemTest, KindsWithoutARecipeMakeNoParticles) {
    for (std::int32_t kind : {0, 1, 8, 9, -1}) {
        PartikelSystem s;
        // A new system starts with a count of 1, so the 0 below shows that emit itself clears it
        // for an unknown kind.
        EXPECT_EQ(s.particleCount, 1);
        s.kind = kind;
        s.emit(sprites);
        EXPECT_EQ(s.particleCount, 0) << kind;
        EXPECT_TRUE(s.particles.empty()) << kind;
    }
}

TEST_F(PartikelSystemTest, KindFourDrawsADirectionThenALifePerParticle) {
    // Per particle: three draws for the direction, one for the life (rand mod 5000).
    struct Drawn {
        int x, y, z;
        std::uint32_t life;
    };
    // The first row comes from draws 41, 18467, 6334 and 26500: 41 mod 10 - 5 = -4, 18467 mod 20 +
    // 80 = 87, 6334 mod 10 - 5 = -1, and 26500 mod 5000 = 1500. The next row goes on with the
    // fifth draw, so the order of direction before life matters.
    const Drawn drawn[10] = {{-4, 87, -1, 1500}, {4, 84, 3, 4358},  {-3, 84, 0, 3145},  {-4, 87, -4, 491},
                             {0, 82, 2, 436},    {-4, 84, -3, 153}, {-3, 82, -4, 3716}, {3, 95, 2, 1726},
                             {-4, 98, 4, 4912},  {2, 99, 0, 4894}};
    PartikelSystem& s = emitted(4);
    ASSERT_EQ(s.particles.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        const Partikel& p = *s.particles[i];
        SCOPED_TRACE(testing::Message() << "particle " << i);
        EXPECT_EQ(p.life, drawn[i].life);
        expectDirection(p.velocity, drawn[i].x, drawn[i].y, drawn[i].z, 10);
        expectVec(p.gravity, 0, 0.4f, 0);
        EXPECT_EQ(p.randomVelocity, 1);
        EXPECT_EQ(p.scaleWithDistance, 0);
        EXPECT_EQ(p.delay, 0u);
    }

    // Each birth draws a new direction; the lives stay.
    const int born[10][3] = {{-2, 91, -3}, {-2, 93, -1}, {-4, 91, -2}, {3, 87, -1}, {-3, 97, 2},
                             {4, 83, -4},  {4, 98, 1},   {0, 90, -3},  {3, 86, -5}, {-3, 84, 3}};
    // The first update only arms the waits; the one a millisecond later gives birth. The births
    // draw in particle order, three numbers each, following the 40 draws that emit used.
    s.update();
    clock.advanceMs(1);
    s.update();
    for (std::size_t i = 0; i < 10; ++i) {
        ASSERT_TRUE(s.particles[i]->isAlive());
        expectDirection(s.particles[i]->velocity, born[i][0], born[i][1], born[i][2], 10);
        EXPECT_EQ(s.particles[i]->life, drawn[i].life);
    }
}

TEST_F(PartikelSystemTest, KindSixDrawsFlatDirectionsAndStaggersItsBirths) {
    // The flat y still uses up a draw, and no life is drawn: particle 1 starts at the fourth
    // number, 26500 mod 10 - 5 = -5, skips 19169 and takes z from 15724 mod 10 - 5 = -1.
    const int drawn[5][3] = {{-4, 0, -1}, {-5, 0, -1}, {3, 0, -3}, {-1, 0, 0}, {-4, 0, -4}};
    PartikelSystem& s = emitted(6);
    ASSERT_EQ(s.particles.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const Partikel& p = *s.particles[i];
        expectDirection(p.velocity, drawn[i][0], drawn[i][1], drawn[i][2], 1.5);
        EXPECT_EQ(p.life, 10000u);
        EXPECT_EQ(p.delay, 2000u * i);
        EXPECT_EQ(p.fade, 1);
        EXPECT_EQ(p.scaleWithDistance, 1);
    }
    s.update(); // arms every wait
    for (std::uint32_t i = 0; i < 5; ++i) {
        // A wait ends only when more than the delay has passed, so particle 1 with its 2000 ms is
        // born at 2001. The last look is at 8001 ms, before the first particle's life of 10000 ms
        // runs out.
        clock.setTick(startTick + 2000 * i + 1);
        s.update();
        for (std::uint32_t j = 0; j < 5; ++j) {
            EXPECT_EQ(s.particles[j]->isAlive(), j <= i) << "at " << 2000 * i + 1 << " ms, particle " << j;
        }
    }
}

TEST_F(PartikelSystemTest, KindSevenShowsOnlyAfterTenSecondsAndThenStays) {
    PartikelSystem& s = emitted(7);
    s.update();
    clock.advanceMs(10000);
    s.update();
    EXPECT_FALSE(s.particles[0]->isAlive());
    clock.advanceMs(1);
    s.update();
    EXPECT_TRUE(s.particles[0]->isAlive());
    // A life of 0 sets no end, and with zero velocity and gravity the particle also stays at its
    // start.
    clock.advanceMs(1000000);
    s.update();
    EXPECT_TRUE(s.particles[0]->isAlive());
    expectVec(s.particles[0]->position, 1, 2, 3);
}

TEST_F(PartikelSystemTest, GivesEveryParticleTheListedPicturesAndTheLastOnesSize) {
    for (int i = 0; i < 3; ++i) {
        auto sprite = std::make_unique<Sprite>();
        // The sizes are 2x10, 3x11 and 4x12, so the width and height checked below tell which
        // sprite set them.
        sprite->create(2 + i, Image::Argb32, 10 + i);
        sprites.push_back(std::move(sprite));
    }
    // Sprite 1 is listed last, so its 3x11 wins, although sprite 2 is last in the sprite list and
    // first to be shown.
    PartikelSystem& s = emitted(5, {2, 0, 1});
    for (const auto& p : s.particles) {
        ASSERT_EQ(p->imageCount, 3);
        EXPECT_EQ(p->images[0], sprites[2].get());
        EXPECT_EQ(p->images[1], sprites[0].get());
        EXPECT_EQ(p->images[2], sprites[1].get());
        EXPECT_EQ(p->picture(), sprites[2].get());
        EXPECT_EQ(p->width, 3.0f);
        EXPECT_EQ(p->height, 11.0f);
    }
}

TEST_F(PartikelSystemTest, EmitPassesOverIndicesOutsideTheSpriteList) {
    auto sprite = std::make_unique<Sprite>();
    sprite->create(4, Image::Argb32, 4);
    sprites.push_back(std::move(sprite));
    // With one sprite only index 0 is valid. The two others are skipped without leaving gaps, so
    // the valid picture lands in the first slot.
    PartikelSystem& s = emitted(3, {5, -1, 0});
    ASSERT_EQ(s.particles.size(), 1u);
    EXPECT_EQ(s.particles[0]->imageCount, 1);
    EXPECT_EQ(s.particles[0]->picture(), sprites[0].get());
}

TEST_F(PartikelSystemTest, TransformsItselfAndItsParticlesThenProjectsThem) {
    PartikelSystem& s = emitted(5);
    // No sprite indices were given, so no picture has set a size; the quad needs one to be
    // checked.
    for (const auto& p : s.particles) {
        p->width = 8;
        p->height = 8;
    }
    Matrix translation, yaw, pitch;
    translation.setTranslation(Vec(-1, -2, 7)); // the system's position goes to (0, 0, 10)
    // A turn by 0 leaves the point as it is, so the result is the sum of both translations and can
    // be compared exactly.
    yaw.rotationY(0.0f);
    pitch.setTranslation(Vec(5, 0, 0));
    s.transform(translation, yaw, pitch);
    expectVec(s.eyePosition, 5, 0, 10);
    // The factor is 100 / 10 = 10, which puts the centre's x at 5 * 10 = 50.
    s.project(100.0f);
    for (const auto& p : s.particles) {
        expectVec(p->eyePosition, 5, 0, 10);
        EXPECT_EQ(p->screenX, 50.0f);
        EXPECT_EQ(p->screenY, 0.0f);
        EXPECT_EQ(p->corners[0].x, 30.0f); // (5 - 0.5 * 4) * 10
        // Corner 0 has the smaller x but the larger y: (0 + 0.5 * 4) * 10 = 20.
        EXPECT_EQ(p->corners[0].y, 20.0f);
    }
}

} // namespace
} // namespace quarnel
