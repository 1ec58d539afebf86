// The window's pacing: a step every tick, missed ticks caught up to a cap, only the steps a
// display refresh shows drawn (every step without vsync), and nothing while hidden.
#include "host/FramePacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarnel {
namespace {

constexpr std::uint64_t tick = 10; // counts of a 10 ms tick at 1000 counts a second

// One simulated second of ticks on a microsecond counter: the ticks (1 to 100) that are drawn.
std::vector<int> drawnTicks(FramePacer& pacer, int& steps) {
    std::vector<int> drawn;
    steps = 0;
    pacer.start(0);
    pacer.takeSteps();
    pacer.takeDrawing();
    for (int i = 1; i <= 100; ++i) {
        EXPECT_TRUE(pacer.countTicks(static_cast<std::uint64_t>(i) * 10000));
        steps += pacer.takeSteps();
        if (pacer.takeDrawing()) {
            drawn.push_back(i);
        }
    }
    return drawn;
}

TEST(FramePacer, StepsEachTickAndCatchesUpMissedTicksToTheCap) {
    FramePacer pacer(tick, 1000);
    pacer.setRefresh(60, false); // without vsync every step is drawn
    EXPECT_EQ(pacer.takeSteps(), 1) << "the first repaint takes step 1";
    EXPECT_TRUE(pacer.takeDrawing()) << "and draws it";
    pacer.start(0);
    EXPECT_EQ(pacer.waitMs(3), 7);
    EXPECT_FALSE(pacer.countTicks(9));
    EXPECT_EQ(pacer.takeSteps(), 0);
    EXPECT_FALSE(pacer.takeDrawing());
    EXPECT_TRUE(pacer.countTicks(10));
    EXPECT_EQ(pacer.takeSteps(), 1);
    EXPECT_TRUE(pacer.takeDrawing());
    EXPECT_EQ(pacer.waitMs(10), 10);
    // The loop was away 25 ms: ticks at 20, 30 and 40 have come, and only the newest is drawn.
    EXPECT_TRUE(pacer.countTicks(45));
    EXPECT_EQ(pacer.takeSteps(), 3);
    EXPECT_TRUE(pacer.takeDrawing());
    EXPECT_FALSE(pacer.takeDrawing()) << "one drawing for the three steps";
    EXPECT_EQ(pacer.waitMs(45), 5) << "the ticks keep their phase";
    // A second's stall: only the cap is stepped, and the ticks go on from now.
    EXPECT_TRUE(pacer.countTicks(1045));
    EXPECT_EQ(pacer.takeSteps(), FramePacer::maxCatchUp);
    EXPECT_EQ(pacer.waitMs(1045), 5);
    pacer.wantDrawing();
    EXPECT_EQ(pacer.takeSteps(), 0) << "a drawing asked for takes no step";
    EXPECT_TRUE(pacer.takeDrawing());
}

TEST(FramePacer, OnlyTheLastStepBeforeEachRefreshIsDrawnWhileEveryTickSteps) {
    struct Case {
        int hz;        // what the display says
        int pacedHz;   // the refresh the drawings follow
        int drawings;  // of 100 steps in a second
        std::vector<int> first; // the first ticks drawn
    };
    for (const Case& c : {Case{60, 60, 60, {1, 3, 4, 6, 8, 9, 11}}, Case{0, FramePacer::assumedRefreshHz, 60, {1, 3, 4}},
                          Case{50, 50, 50, {2, 4, 6, 8}}, Case{144, 144, 100, {1, 2, 3, 4}}}) {
        SCOPED_TRACE(c.hz);
        FramePacer pacer(10000, 1000000);
        pacer.setRefresh(c.hz, true);
        EXPECT_EQ(pacer.getRefreshHz(), c.pacedHz);
        int steps = 0;
        const std::vector<int> drawn = drawnTicks(pacer, steps);
        EXPECT_EQ(steps, 100) << "the world steps every tick";
        EXPECT_EQ(static_cast<int>(drawn.size()), c.drawings);
        ASSERT_GE(drawn.size(), c.first.size());
        EXPECT_EQ(std::vector<int>(drawn.begin(), drawn.begin() + static_cast<long>(c.first.size())), c.first);
    }
    FramePacer off(10000, 1000000);
    off.setRefresh(60, false);
    EXPECT_EQ(off.getRefreshHz(), 0);
    int steps = 0;
    EXPECT_EQ(drawnTicks(off, steps).size(), 100u) << "vsync off: every step is drawn";
}

TEST(FramePacer, APresentThatWaitedForTheDisplayCountsTheRefreshesFromItsEnd) {
    FramePacer pacer(10000, 1000000);
    pacer.setRefresh(60, true);
    pacer.start(0);
    EXPECT_TRUE(pacer.countTicks(10000));
    EXPECT_TRUE(pacer.takeDrawing()); // for the refresh at 16666
    pacer.presented(10100, 10900);    // a present that did not wait changes nothing
    // It waited until 25000: that was a refresh, the next comes at 41666 and shows tick 40000's step.
    pacer.presented(11000, 25000);
    EXPECT_TRUE(pacer.countTicks(25000)); // tick 20000
    EXPECT_FALSE(pacer.takeDrawing());
    EXPECT_TRUE(pacer.countTicks(30000));
    EXPECT_FALSE(pacer.takeDrawing()) << "without the present's end, tick 30000 would be drawn for 33333";
    EXPECT_TRUE(pacer.countTicks(40000));
    EXPECT_TRUE(pacer.takeDrawing());
}

TEST(FramePacer, AHiddenWindowHasNothingDueAndGoesOnFromWhenItIsShown) {
    FramePacer pacer(tick, 1000);
    pacer.setRefresh(60, true);
    pacer.start(0);
    pacer.countTicks(10);
    pacer.setHidden(true, 12);
    EXPECT_EQ(pacer.takeSteps(), 0) << "the tick's step is dropped";
    EXPECT_FALSE(pacer.takeDrawing());
    EXPECT_FALSE(pacer.countTicks(5000));
    pacer.wantDrawing();
    EXPECT_FALSE(pacer.takeDrawing()) << "not even a switch draws while hidden";
    EXPECT_EQ(pacer.waitMs(5000), FramePacer::hiddenWaitMs);
    pacer.setHidden(false, 9000);
    EXPECT_EQ(pacer.takeSteps(), 0) << "not the hidden time's ticks";
    EXPECT_TRUE(pacer.takeDrawing()) << "the world as it was, drawn at once";
    EXPECT_FALSE(pacer.countTicks(9009));
    EXPECT_TRUE(pacer.countTicks(9010));
    EXPECT_EQ(pacer.takeSteps(), 1);
}

TEST(FramePacer, PausedTicksGiveNoStepButADrawingAskedForIsMade) {
    FramePacer pacer(tick, 1000);
    pacer.setRefresh(60, true);
    pacer.start(0);
    pacer.takeSteps();
    pacer.takeDrawing();
    pacer.setPaused(true);
    EXPECT_FALSE(pacer.countTicks(500));
    EXPECT_EQ(pacer.takeSteps(), 0);
    EXPECT_FALSE(pacer.takeDrawing());
    pacer.wantDrawing(); // the overlay says it is paused
    EXPECT_TRUE(pacer.takeDrawing());
    pacer.setPaused(false);
    EXPECT_FALSE(pacer.countTicks(505)) << "the ticks kept their phase while paused";
    EXPECT_TRUE(pacer.countTicks(510));
    EXPECT_EQ(pacer.takeSteps(), 1) << "no catching up of the paused time";
}

} // namespace
} // namespace quarnel
