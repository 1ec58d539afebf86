// The window's frame pacing on a counter of 1000 counts a second: a frame a tick, missed ticks
// caught up to a cap, and nothing while hidden.
#include "host/FramePacer.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

constexpr std::uint64_t tick = 10; // counts of a 10 ms tick at 1000 counts a second

TEST(FramePacer, DrawsAFrameEachTickAndCatchesUpMissedTicksToTheCap) {
    FramePacer pacer(tick, 1000);
    EXPECT_EQ(pacer.takeFrames(), 1) << "the first repaint draws frame 1";
    pacer.start(0);
    EXPECT_EQ(pacer.waitMs(3), 7);
    EXPECT_FALSE(pacer.countTicks(9));
    EXPECT_EQ(pacer.takeFrames(), 0);
    EXPECT_TRUE(pacer.countTicks(10));
    EXPECT_EQ(pacer.takeFrames(), 1);
    EXPECT_EQ(pacer.waitMs(10), 10);
    // A present that waited 25 ms: ticks at 20, 30 and 40 have come.
    EXPECT_TRUE(pacer.countTicks(45));
    EXPECT_EQ(pacer.takeFrames(), 3);
    EXPECT_EQ(pacer.waitMs(45), 5) << "the ticks keep their phase";
    // A second's stall: only the cap is drawn, and the ticks go on from now.
    EXPECT_TRUE(pacer.countTicks(1045));
    EXPECT_EQ(pacer.takeFrames(), FramePacer::maxCatchUp);
    EXPECT_EQ(pacer.waitMs(1045), 5);
    pacer.wantFrame();
    pacer.wantFrame();
    EXPECT_EQ(pacer.takeFrames(), 1) << "asking twice before a repaint is one frame";
}

TEST(FramePacer, AHiddenWindowHasNoFrameDueAndGoesOnFromWhenItIsShown) {
    FramePacer pacer(tick, 1000);
    pacer.start(0);
    pacer.countTicks(10);
    pacer.setHidden(true, 12);
    EXPECT_EQ(pacer.takeFrames(), 0) << "the tick's frame is dropped";
    EXPECT_FALSE(pacer.countTicks(5000));
    pacer.wantFrame();
    EXPECT_EQ(pacer.takeFrames(), 0) << "not even a switch draws while hidden";
    EXPECT_EQ(pacer.waitMs(5000), FramePacer::hiddenWaitMs);
    pacer.setHidden(false, 9000);
    EXPECT_EQ(pacer.takeFrames(), 1) << "one frame at once, not the hidden time's ticks";
    EXPECT_FALSE(pacer.countTicks(9009));
    EXPECT_TRUE(pacer.countTicks(9010));
    EXPECT_EQ(pacer.takeFrames(), 1);
}

TEST(FramePacer, PausedTicksGiveNoFrameButAFrameAskedForIsDrawn) {
    FramePacer pacer(tick, 1000);
    pacer.start(0);
    pacer.takeFrames();
    pacer.setPaused(true);
    EXPECT_FALSE(pacer.countTicks(500));
    EXPECT_EQ(pacer.takeFrames(), 0);
    pacer.wantFrame(); // the overlay says it is paused
    EXPECT_EQ(pacer.takeFrames(), 1);
    pacer.setPaused(false);
    EXPECT_FALSE(pacer.countTicks(505)) << "the ticks kept their phase while paused";
    EXPECT_TRUE(pacer.countTicks(510));
    EXPECT_EQ(pacer.takeFrames(), 1) << "no catching up of the paused time";
}

} // namespace
} // namespace quarnel
