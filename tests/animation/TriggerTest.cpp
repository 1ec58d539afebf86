#include "animation/Trigger.h"
#include "base/Clock.h"
#include "base/VirtualTimeSource.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quarnel {
namespace {

class TriggerTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setSource(&clock); }
    void TearDown() override { Clock::setSource(nullptr); }

    VirtualTimeSource clock{1000};
    Trigger trigger;
};

// One check at an absolute tick and whether it fires.
struct Check {
    std::uint32_t tick;
    bool fires;
};

TEST_F(TriggerTest, FiresOnlyWhenStrictlyMoreThanThePeriodPassedSinceTheLastFiring) {
    trigger.start(5000);                                                 // at tick 1000
    const Check checks[] = {{1000, false}, {3000, false}, {6000, false}, // exactly 5000: not yet
                            {6001, true},  {6001, false}, {11001, false}, {11002, true}};
    for (const Check& check : checks) {
        clock.setTick(check.tick);
        EXPECT_EQ(trigger.check(), check.fires) << "tick " << check.tick;
    }
}

TEST_F(TriggerTest, LateChecksAreNotCaughtUp) {
    trigger.start(10);
    // Far past several periods: one firing, and the next period counts from this check.
    const Check checks[] = {{1045, true}, {1046, false}, {1055, false}, {1056, true}};
    for (const Check& check : checks) {
        clock.setTick(check.tick);
        EXPECT_EQ(trigger.check(), check.fires) << "tick " << check.tick;
    }
}

TEST_F(TriggerTest, NeverStartedTriggerArmsOnItsFirstCheck) {
    EXPECT_EQ(trigger.lastTick, 0u);
    EXPECT_FALSE(trigger.check());
    EXPECT_EQ(trigger.lastTick, 1000u);
    EXPECT_FALSE(trigger.check()); // period 0, same tick
    clock.advanceMs(1);
    EXPECT_TRUE(trigger.check());
}

TEST_F(TriggerTest, PeriodZeroFiresAtMostOncePerTick) {
    trigger.start(0);
    EXPECT_FALSE(trigger.check()); // still the tick of start
    for (int tick = 0; tick < 3; ++tick) {
        clock.advanceMs(1);
        EXPECT_TRUE(trigger.check());
        EXPECT_FALSE(trigger.check());
    }
}

TEST_F(TriggerTest, ElapsedTimeSurvivesTheWrapOfTheTickCount) {
    struct Case {
        std::uint32_t startTick;
        std::uint32_t period;
        std::uint32_t lastSilentTick; // the last tick at which no more than the period has passed
    };
    const Case cases[] = {{0xFFFFFFFFu, 10, 9}, {0xFFFFFFF0u, 0x20, 0x10}, {0xFFFFFFFEu, 2, 0}};
    for (const Case& c : cases) {
        clock.setTick(c.startTick);
        trigger.start(c.period);
        clock.setTick(c.lastSilentTick);
        EXPECT_FALSE(trigger.check()) << "start " << c.startTick;
        clock.setTick(c.lastSilentTick + 1);
        EXPECT_TRUE(trigger.check()) << "start " << c.startTick;
        EXPECT_EQ(trigger.lastTick, c.lastSilentTick + 1);
    }
}

} // namespace
} // namespace quarnel
