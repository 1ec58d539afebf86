/*
 * Checks Clock readings against a hand-driven VirtualTimeSource and against the default source.
 * The source is shared by the whole process, so a test that installs a local one must hand back
 * nullptr before that object goes out of scope.
 */
#include "base/Clock.h"
#include "base/SteadyTimeSource.h"
#include "base/VirtualTimeSource.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

TEST(Clock, VirtualSourceDrivesEveryReading) {
    VirtualTimeSource virtualTime(1000);
    Clock::setSource(&virtualTime);
    EXPECT_EQ(Clock::tickCount(), 1000u);
    EXPECT_EQ(Clock::counter(), 0u);
    virtualTime.advanceMs(10);
    EXPECT_EQ(Clock::tickCount(), 1010u);
    // Ten milliseconds make 10000 counts at the virtual frequency, so the 7 raw counts added below
    // give 10007 and leave the tick alone.
    EXPECT_EQ(Clock::counter(), 10u * Clock::frequency() / 1000);
    virtualTime.advanceCounter(7);
    EXPECT_EQ(Clock::tickCount(), 1010u);
    EXPECT_EQ(Clock::counter(), 10007u);
    Clock::setSource(nullptr);
}

TEST(Clock, AVirtualReadStepGivesEveryMeasuredSpanTheSameLength) {
    VirtualTimeSource virtualTime(0);
    Clock::setSource(&virtualTime);
    virtualTime.setReadStep(2500);
    std::uint64_t start = Clock::counter();
    std::uint64_t end = Clock::counter();
    EXPECT_EQ(end - start, 2500u);
    // The step is added before the value is returned, so the first read already gives 2500.
    EXPECT_EQ(start, 2500u);
    EXPECT_EQ(Clock::tickCount(), 0u); // the tick count only moves when advanced
    Clock::setSource(nullptr);
}

TEST(Clock, VirtualTickWrapsLikeTheSystemTick) {
    VirtualTimeSource virtualTime(0xFFFFFFF0u);
    Clock::setSource(&virtualTime);
    std::uint32_t before = Clock::tickCount();
    virtualTime.advanceMs(0x20);
    EXPECT_EQ(Clock::tickCount(), 0x10u);
    // 0xFFFFFFF0 + 0x20 wraps to 0x10, yet the unsigned 32-bit difference is still 0x20.
    EXPECT_EQ(static_cast<std::uint32_t>(Clock::tickCount() - before), 0x20u);
    Clock::setSource(nullptr);
}

TEST(Clock, SteadySourceIsTheDefaultAndNeverGoesBack) {
    Clock::setSource(nullptr);
    EXPECT_NE(dynamic_cast<SteadyTimeSource*>(Clock::source()), nullptr);
    EXPECT_EQ(Clock::frequency(), 1000000000u);
    std::uint64_t first = Clock::counter();
    std::uint64_t second = Clock::counter();
    EXPECT_LE(first, second);
}

} // namespace
} // namespace quarnel
