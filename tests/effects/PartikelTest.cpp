/*
 * Checks a single particle: its cycle of waiting, living and dying, its flight, random directions,
 * projection and picture stepping. update drives the cycle: one call arms the wait, a later one
 * gives birth once more than the delay has passed, and further calls move the particle until its
 * life is exceeded and the wait begins again. Waits, lives and picture periods follow the clock,
 * whereas the flight follows the number of updates. The clock is virtual and moves only when a
 * test advances it, so the limits can be probed to the millisecond.
 */
#include "effects/Partikel.h"

#include "base/Clock.h"
#include "base/VirtualTimeSource.h"
#include "effects/Random.h"
#include "effects/Sprite.h"
#include "geometry/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace quarnel {
namespace {

constexpr std::uint32_t startTick = 1000;

class PartikelTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setSource(&clock); }
    void TearDown() override { Clock::setSource(nullptr); }

    // Arms the wait at the current tick, then lets one millisecond pass and updates: the birth.
    void bear(Partikel& p) {
        // Works for a delay of 0 only, since just one millisecond passes before the second update.
        p.update();
        clock.advanceMs(1);
        p.update();
        ASSERT_TRUE(p.isAlive());
    }

    VirtualTimeSource clock{startTick};
};

// The caller keeps ownership; addImage is given a plain pointer, so the sprite has to outlive its
// use by the particle.
std::unique_ptr<Sprite> makeSprite(int width, int height) {
    auto sprite = std::make_unique<Sprite>();
    sprite->create(width, Image::Argb32, height);
    return sprite;
}

// The direction of raw scaled to length speed, computed in double.
void expectDirection(const Vec& velocity, double x, double y, double z, double speed) {
    const double len = std::sqrt(x * x + y * y + z * z);
    EXPECT_NEAR(velocity.x, x / len * speed, 1e-5);
    EXPECT_NEAR(velocity.y, y / len * speed, 1e-5);
    EXPECT_NEAR(velocity.z, z / len * speed, 1e-5);
}

TEST_F(PartikelTest, IsBornOnlyAtAnUpdateInALaterTick) {
    Partikel p;
    p.setMotion(Vec(1, 2, 3), Vec(5, 5, 0), Vec(0, 0.1f, 0));
    p.update();
    p.update();
    EXPECT_FALSE(p.isAlive()); // delay 0, but no time has passed since the wait was armed
    clock.advanceMs(1);
    p.update();
    EXPECT_TRUE(p.isAlive());
    EXPECT_EQ(p.lifeStart, startTick + 1);
    // The update that gives birth places the particle at its start but does not count as a step of
    // the flight.
    EXPECT_EQ(p.age, 0.0f);
    EXPECT_EQ(p.position.x, 1.0f);
    EXPECT_EQ(p.position.y, 2.0f);
    EXPECT_EQ(p.position.z, 3.0f);
}

TEST_F(PartikelTest, FliesTheBallisticPathOfItsUpdateCount) {
    Partikel p;
    p.setMotion(Vec(1, 2, 3), Vec(5, 5, 0), Vec(0, 0.1f, 0));
    bear(p);
    // Alive update n (the first is 0) puts it at start + (5n, 5n - 0.05n^2, 0), however little time passes.
    struct Case {
        int n;
        double x, y;
    };
    // Gravity counts against y with half its value: for n = 10, y = 2 + 5 * 10 - 0.05 * 100 = 47.
    // At n = 100 both terms are 500, so y is back at 2.
    const Case cases[] = {{0, 1, 2}, {1, 6, 6.95}, {2, 11, 11.8}, {10, 51, 47}, {100, 501, 2}};
    // Carries over from case to case, so the cases must stay in ascending n. Reaching n takes n +
    // 1 updates because the first is number 0, which is why age ends at n + 1.
    int done = 0;
    for (const Case& c : cases) {
        for (; done <= c.n; ++done) {
            p.update();
        }
        EXPECT_NEAR(p.position.x, c.x, 1e-4) << "n=" << c.n;
        EXPECT_NEAR(p.position.y, c.y, 1e-4) << "n=" << c.n;
        EXPECT_EQ(p.position.z, 3.0f);
        EXPECT_EQ(p.age, static_cast<float>(c.n + 1));
    }
}

TEST_F(PartikelTest, DiesAfterItsLifeKeepsItsPlaceAndIsRebornAtStart) {
    Partikel p;
    p.setMotion(Vec(0, 0, 0), Vec(5, 5, 0), Vec(0, 0.1f, 0));
    p.life = 10000;
    bear(p);
    p.update();
    p.update();
    // This is the third living update, number 2, so x becomes 2 * 5 = 10 even though 10000 ms went
    // by.
    clock.advanceMs(10000); // exactly the life: not more, still alive
    p.update();
    ASSERT_TRUE(p.isAlive());
    const Vec last = p.position;
    EXPECT_EQ(last.x, 10.0f);

    clock.advanceMs(1);
    p.update();
    EXPECT_FALSE(p.isAlive());
    // One millisecond to the birth, 10000 of life and one beyond it: the new wait starts at the
    // tick of death.
    EXPECT_EQ(p.delayStart, startTick + 10002);
    EXPECT_EQ(p.position.x, last.x);
    EXPECT_EQ(p.position.y, last.y);
    p.update();
    EXPECT_FALSE(p.isAlive()); // the wait of delay 0 still needs a later tick

    clock.advanceMs(1);
    p.update();
    EXPECT_TRUE(p.isAlive());
    EXPECT_EQ(p.position.x, 0.0f);
    EXPECT_EQ(p.position.y, 0.0f);
    EXPECT_EQ(p.age, 0.0f);
}

TEST_F(PartikelTest, WaitsMoreThanItsDelayBeforeEachBirth) {
    for (std::uint32_t delay : {0u, 250u, 10000u}) {
        // The clock is shared by the passes, so each one goes back to the same starting tick.
        clock.setTick(startTick);
        Partikel p;
        p.delay = delay;
        p.update(); // arms the wait
        // Exactly the delay is not enough. For delay 0 this advances nothing, and the second
        // update falls in the arming tick.
        clock.advanceMs(delay);
        p.update();
        EXPECT_FALSE(p.isAlive()) << delay;
        clock.advanceMs(1);
        p.update();
        EXPECT_TRUE(p.isAlive()) << delay;
    }
}

TEST_F(PartikelTest, WithLifeZeroLivesForEver) {
    Partikel p;
    bear(p);
    for (int i = 0; i < 100; ++i) {
        clock.advanceMs(100000);
        p.update();
        ASSERT_TRUE(p.isAlive());
    }
    // A life of 0 cannot serve as divisor; the share is then fixed at 0.
    EXPECT_EQ(p.lifeFraction(), 0.0f);
}

TEST_F(PartikelTest, TakesTickDifferencesAcrossTheWrap) {
    clock.setTick(0xFFFFFF00u);
    Partikel p;
    p.delay = 0x1FF;
    p.update();
    // The unsigned difference 0xFF - 0xFFFFFF00 is 0x1FF across the wrap, equal to the delay and
    // so not yet past it.
    clock.advanceMs(0x1FF); // the tick count wraps to 0xFF
    p.update();
    EXPECT_FALSE(p.isAlive());
    clock.advanceMs(1);
    p.update();
    EXPECT_TRUE(p.isAlive());
}

TEST_F(PartikelTest, DrawsARandomDirectionAtSetUpAndAtEveryBirth) {
    Random::reset();
    Partikel p;
    // The width of each range is the modulus, so the upper corner is not reached: x and z run from
    // -5 to 4, y from 80 to 99.
    p.setRandomMotion(Vec(0, 0, 0), 10.0f, Vec(-5, 80, -5), Vec(5, 100, 5), Vec(0, 0.4f, 0));
    EXPECT_EQ(p.randomVelocity, 1);
    // Draws 41, 18467, 6334: (41 mod 10) - 5, (18467 mod 20) + 80, (6334 mod 10) - 5.
    expectDirection(p.velocity, -4, 87, -1, 10);
    bear(p);
    // Draws 26500, 19169, 15724 at the birth.
    expectDirection(p.velocity, -5, 89, -1, 10);
    EXPECT_EQ(Random::rand(), 11478); // exactly three draws per direction
}

TEST_F(PartikelTest, ARangeOfWidthZeroGivesItsLowerCornerAndKeepsTheSequence) {
    Random::reset();
    Partikel p;
    // Equal corners give a width of 0, which cannot be a modulus. The numbers are drawn all the
    // same, so the next one is the fourth of the sequence, 26500.
    p.setRandomMotion(Vec(0, 0, 0), 1.0f, Vec(0, 3, 4), Vec(0, 3, 4), Vec(0, 0, 0));
    expectDirection(p.velocity, 0, 3, 4, 1);
    EXPECT_EQ(Random::rand(), 26500);
}

TEST_F(PartikelTest, ProjectsCentreAndQuadByDistance) {
    struct Case {
        std::uint8_t scaleWithDistance;
        float eyeZ;
        float x0, x1, y0, y1;
    };
    // eye (10, 20, z), distance 400 (k = 4), picture 8 x 4, scale 0.5.
    const Case cases[] = {
        {1, 100.0f, 32, 48, 84, 76},  // ((10 -/+ 2) * 4, (20 +/- 1) * 4)
        {1, -100.0f, 32, 48, 84, 76}, // k uses |d / z|
        {0, 100.0f, 36, 44, 82, 78},  // centre (40, 80) -/+ half the pixel size
    };
    // With scaling on, half the width is 8 * 0.5 / 2 = 2 units, times k = 4 gives 8 pixels. With
    // it off neither scale nor k counts, and half of 8 gives 4 pixels.
    for (const Case& c : cases) {
        Partikel p;
        p.width = 8;
        p.height = 4;
        p.scale = 0.5f;
        p.scaleWithDistance = c.scaleWithDistance;
        p.eyePosition = Vec(10, 20, c.eyeZ);
        p.project(400.0f);
        EXPECT_EQ(p.screenX, 40.0f);
        EXPECT_EQ(p.screenY, 80.0f);
        // The corners run round the quad, beginning at the smaller x and the larger y.
        const float expected[4][2] = {{c.x0, c.y0}, {c.x1, c.y0}, {c.x1, c.y1}, {c.x0, c.y1}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(p.corners[i].x, expected[i][0]) << int(c.scaleWithDistance) << " corner " << i;
            EXPECT_EQ(p.corners[i].y, expected[i][1]) << int(c.scaleWithDistance) << " corner " << i;
        }
    }
}

TEST_F(PartikelTest, TransformsItsPositionByTheThreeMatricesInOrder) {
    Matrix first, second, third;
    first.setTranslation(Vec(0, 0, 10));
    second.rotationY(1.5707964f); // (0, 0, 10) -> about (10, 0, 0)
    third.setTranslation(Vec(1, 2, 0));
    Partikel p;
    p.position = Vec(0, 0, 0);
    // The order shows in the result: (0, 0, 10) turns to (10, 0, 0) and moves to (11, 2, 0).
    // Turning last would give about (10, 2, -1).
    p.transform(first, second, third);
    EXPECT_NEAR(p.eyePosition.x, 11.0f, 1e-5);
    EXPECT_NEAR(p.eyePosition.y, 2.0f, 1e-5);
    EXPECT_NEAR(p.eyePosition.z, 0.0f, 1e-5);
    EXPECT_EQ(p.position.x, 0.0f); // the world position stays
}

TEST_F(PartikelTest, StepsItsPicturesByFramePeriod) {
    auto a = makeSprite(1, 1), b = makeSprite(1, 1), c = makeSprite(1, 1);
    Partikel p;
    p.addImage(a.get());
    p.addImage(b.get());
    p.addImage(c.get());
    p.framePeriod = 50;
    EXPECT_EQ(p.advanceImage(), a.get()); // the first drawing starts the period
    clock.advanceMs(50);
    EXPECT_EQ(p.advanceImage(), a.get());
    // 51 ms is the first difference above the period of 50. The step restarts the period, so the
    // second call in this tick stays on the same picture.
    clock.advanceMs(1);
    EXPECT_EQ(p.advanceImage(), b.get());
    EXPECT_EQ(p.advanceImage(), b.get());
    clock.advanceMs(51);
    EXPECT_EQ(p.advanceImage(), c.get());
    clock.advanceMs(51);
    EXPECT_EQ(p.advanceImage(), a.get()); // wraps after the last
    EXPECT_EQ(p.picture(), a.get());

    Partikel single;
    single.addImage(b.get());
    clock.advanceMs(1000);
    // With one picture the step has nowhere else to go, however much time has passed.
    EXPECT_EQ(single.advanceImage(), b.get());
    EXPECT_EQ(single.advanceImage(), b.get());
}

TEST_F(PartikelTest, OnlyTakesPicturesWithAllTheirPixels) {
    Sprite empty; // never loaded: no pixels
    Sprite zero;
    // A created sprite of width 0 holds no pixels either and is refused like one that was never
    // loaded.
    zero.create(0, Image::Argb32, 4);
    auto small = makeSprite(3, 2), big = makeSprite(16, 8);

    Partikel p;
    EXPECT_EQ(p.advanceImage(), nullptr); // without pictures there is nothing to draw
    EXPECT_FALSE(p.addImage(&empty));
    EXPECT_FALSE(p.addImage(&zero));
    EXPECT_FALSE(p.addImage(nullptr));
    EXPECT_EQ(p.imageCount, 0);
    EXPECT_EQ(p.picture(), nullptr);
    EXPECT_EQ(p.advanceImage(), nullptr);

    EXPECT_TRUE(p.addImage(small.get()));
    EXPECT_TRUE(p.addImage(big.get()));
    EXPECT_EQ(p.picture(), small.get());
    EXPECT_EQ(p.width, 16.0f); // the size of the last picture
    EXPECT_EQ(p.height, 8.0f);
    // Two slots are already taken, so filling starts at 2 and ends with the list exactly full; the
    // next picture must be refused.
    for (int i = 2; i < Partikel::maxImages; ++i) {
        ASSERT_TRUE(p.addImage(small.get()));
    }
    EXPECT_FALSE(p.addImage(small.get()));
    EXPECT_EQ(p.imageCount, Partikel::maxImages);
}

TEST_F(PartikelTest, LifeFractionIsTheElapsedShareOfTheLife) {
    Partikel p;
    p.life = 500;
    bear(p);
    EXPECT_EQ(p.lifeFraction(), 0.0f);
    // lifeFraction reads the clock itself, so it moves on without an update: 250 / 500 = 0.5, then
    // 375 / 500 = 0.75.
    clock.advanceMs(250);
    EXPECT_EQ(p.lifeFraction(), 0.5f);
    clock.advanceMs(125);
    EXPECT_EQ(p.lifeFraction(), 0.75f);
}

} // namespace
} // namespace quarnel
