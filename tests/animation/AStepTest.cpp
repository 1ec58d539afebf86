/*
 * Checks single animation steps (move, turn and wait) against a virtual clock, so that timing is
 * exact and no test really waits. A step is built, started and then updated while the test moves
 * the clock; the update returns false once the step has ended. The caller owns the displacement or
 * angle that the step adds to, while the step keeps its own running total and compares that with
 * its limit. A timer fires only when more than its period has passed, which is why the helpers
 * advance by the period plus one.
 */
#include "animation/AStep.h"
#include "base/Clock.h"
#include "base/VirtualTimeSource.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace quarnel {
namespace {

class AStepTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setSource(&clock); }
    // Clock holds a pointer to this fixture's member, so it must let go before the fixture is
    // destroyed.
    void TearDown() override { Clock::setSource(nullptr); }

    // Advances just past the step's period before each update, so that every update fires its
    // timer, until the step ends; returns how many updates kept it running.
    int runPosition(AStep& step, Vec& displacement) {
        int running = 0;
        // The guard turns a step that would run forever into a result of -1, which matches no
        // expected count.
        for (int guard = 0; guard < 100000; ++guard) {
            clock.advanceMs(AStep::movePeriodMs + 1);
            if (!step.updatePosition(displacement)) {
                return running;
            }
            ++running;
        }
        return -1;
    }
    int runAngle(AStep& step, float& angle) {
        int running = 0;
        for (int guard = 0; guard < 100000; ++guard) {
            clock.advanceMs(AStep::turnPeriodMs + 1);
            if (!step.updateAngle(angle)) {
                return running;
            }
            ++running;
        }
        return -1;
    }

    VirtualTimeSource clock{1000};
};

// The period of the step's own kind is set and the other two stay -1. The kind flags are added up
// as numbers, so a sum of 1 means that exactly one is set.
TEST_F(AStepTest, ConstructorsSetOnlyTheirKindAndPeriod) {
    const AStep wait;
    const AStep move(1.0f, 2.0f, 3.0f, 64.0f);
    const AStep turn(0.5f, 2.0f);
    EXPECT_EQ((std::array<int, 3>{wait.waitPeriod, wait.movePeriod, wait.turnPeriod}),
              (std::array<int, 3>{5000, -1, -1}));
    EXPECT_EQ((std::array<int, 3>{move.waitPeriod, move.movePeriod, move.turnPeriod}),
              (std::array<int, 3>{-1, 0, -1}));
    EXPECT_EQ((std::array<int, 3>{turn.waitPeriod, turn.movePeriod, turn.turnPeriod}),
              (std::array<int, 3>{-1, -1, 1}));
    for (const AStep* step : {&wait, &move, &turn}) {
        EXPECT_EQ(step->isWait + step->isMove + step->isTurn, 1);
        EXPECT_EQ(step->finished, 1); // not running before start
    }
    EXPECT_EQ(move.direction.z, 3.0f);
    EXPECT_EQ(move.maxDistance, 64.0f);
    EXPECT_EQ(turn.turnStep, 0.5f);
    EXPECT_EQ(turn.turnTarget, 2.0f);
}

TEST_F(AStepTest, MoveStepAddsTheIncrementsWhoseSumStaysWithinTheLimit) {
    struct Case {
        Vec direction;
        float limit;
        int increments;
    };
    // The limit is for the length of the summed increments, not for one axis. Along (1, 1, 1) 295
    // increments measure 510.95 and 296 would measure 512.69, over 512; along (-2, -2, -2) 147
    // measure 509.2. Landing exactly on the limit, as with 256, is still allowed.
    const Case cases[] = {{{1, 0, 0}, 256, 256}, {{1, 1, 1}, 512, 295}, {{-2, -2, -2}, 512, 147}};
    for (const Case& c : cases) {
        AStep step(c.direction.x, c.direction.y, c.direction.z, c.limit);
        step.start();
        Vec displacement(10, 20, 30);
        EXPECT_EQ(runPosition(step, displacement), c.increments);
        EXPECT_EQ(displacement.x, 10 + c.direction.x * c.increments);
        EXPECT_EQ(displacement.y, 20 + c.direction.y * c.increments);
        EXPECT_EQ(displacement.z, 30 + c.direction.z * c.increments);
        EXPECT_EQ(step.finished, 1);
    }
}

TEST_F(AStepTest, FirstIncrementWaitsForALaterTick) {
    AStep step(1, 0, 0, 256);
    step.start();
    Vec displacement;
    // No time has passed since start, and 0 ms is not more than the move period of 0. The step
    // reports that it is running but adds nothing.
    EXPECT_TRUE(step.updatePosition(displacement));
    EXPECT_EQ(displacement.x, 0.0f);
    clock.advanceMs(1);
    EXPECT_TRUE(step.updatePosition(displacement));
    EXPECT_EQ(displacement.x, 1.0f);
}

TEST_F(AStepTest, TurnStepAddsIncrementsUntilTheTotalReachesTheTarget) {
    struct Case {
        float step;
        float target;
        int increments;
    };
    // The increment that would reach the target is not added: 0.5 towards 2 gives 0.5, 1 and 1.5,
    // then ends. 353 times 0.017 would be 6.001, so 352 are added. A target of 0 is reached at
    // once.
    const Case cases[] = {{0.017f, 6.0f, 352}, {-0.017f, -6.0f, 352}, {0.0f, 0.0f, 0}, {0.5f, 2.0f, 3}};
    for (const Case& c : cases) {
        AStep step(c.step, c.target);
        step.start();
        float angle = 1.0f;
        EXPECT_EQ(runAngle(step, angle), c.increments) << c.step;
        EXPECT_NEAR(angle, 1.0f + c.step * c.increments, 1e-3f) << c.step;
        EXPECT_EQ(step.finished, 1);
    }
}

TEST_F(AStepTest, WaitStepEndsAfterMoreThanFiveSeconds) {
    AStep step;
    Vec displacement(1, 2, 3);
    float angle = 0.25f;
    step.start();
    // Exactly 5000 ms is not enough; one more ends the wait. The second start repeats this through
    // the other update method, as a wait can stand in either kind of channel.
    clock.advanceMs(5000);
    EXPECT_TRUE(step.updatePosition(displacement));
    EXPECT_TRUE(step.updateAngle(angle));
    clock.advanceMs(1);
    EXPECT_FALSE(step.updateAngle(angle));
    EXPECT_EQ(step.finished, 1);
    step.start();
    clock.advanceMs(5001);
    EXPECT_FALSE(step.updatePosition(displacement));
    EXPECT_EQ(displacement.x, 1.0f);
    EXPECT_EQ(angle, 0.25f);
}

TEST_F(AStepTest, StepsOfTheOtherChannelNeverEndAndChangeNothing) {
    AStep move(1, 0, 0, 2);
    AStep turn(0.5f, 1.0f);
    move.start();
    turn.start();
    Vec displacement;
    float angle = 0.0f;
    // Ten ticks are more than either step needs in its own channel, so a step that wrongly counted
    // here would end or move something.
    for (int i = 0; i < 10; ++i) {
        clock.advanceMs(1);
        EXPECT_TRUE(move.updateAngle(angle));
        EXPECT_TRUE(turn.updatePosition(displacement));
    }
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(displacement.x, 0.0f);
}

TEST_F(AStepTest, FinishedStepChangesNothingUntilStartedAgain) {
    AStep step(1, 0, 0, 3);
    step.start();
    Vec displacement;
    EXPECT_EQ(runPosition(step, displacement), 3);
    clock.advanceMs(1);
    EXPECT_FALSE(step.updatePosition(displacement));
    EXPECT_EQ(displacement.x, 3.0f);

    // Starting again clears the step's own total but not the caller's displacement, so the second
    // run adds its 3 units to the first 3.
    step.start();
    EXPECT_EQ(step.moved.x, 0.0f);
    EXPECT_EQ(runPosition(step, displacement), 3);
    EXPECT_EQ(displacement.x, 6.0f);

    AStep turn(1.0f, 2.0f);
    turn.start();
    float angle = 0.0f;
    EXPECT_EQ(runAngle(turn, angle), 1);
    turn.start();
    EXPECT_EQ(turn.turned, 0.0f);
    EXPECT_EQ(runAngle(turn, angle), 1);
    EXPECT_EQ(angle, 2.0f);
}

} // namespace
} // namespace quarnel
