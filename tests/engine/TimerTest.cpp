#include "engine/Timer.h"

#include "base/Clock.h"
#include "base/TimeSource.h"
#include "base/VirtualTimeSource.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

// A counter of three counts per second, to show the division is not done in double.
class ThirdsSource : public TimeSource {
public:
    std::uint32_t tickCount() override { return 0; }
    std::uint64_t counter() override { return count; }
    std::uint64_t frequency() override { return 3; }
    std::uint64_t count = 7;
};

TEST(Timer, MeasuresTheSecondsSinceStartFromTheHighResolutionCounter) {
    VirtualTimeSource clock(500);
    Clock::setSource(&clock);
    clock.advanceCounter(123456);
    Timer timer;
    timer.start();
    EXPECT_EQ(timer.startCount, 123456);
    clock.advanceCounter(20000);
    clock.advanceMs(3); // the millisecond tick count moves the counter by 3000 counts too
    EXPECT_EQ(timer.elapsed(), 23000.0L / 1000000.0L);
    EXPECT_EQ(timer.frequency, 1000000);
    EXPECT_EQ(timer.nowCount, 123456 + 23000);
    clock.advanceCounter(1000);
    EXPECT_EQ(timer.elapsed(), 24000.0L / 1000000.0L); // still from the same start
    timer.start();
    EXPECT_EQ(timer.elapsed(), 0.0L);
    Clock::setSource(nullptr);
}

TEST(Timer, DividesInExtendedPrecision) {
    ThirdsSource clock;
    Clock::setSource(&clock);
    Timer timer;
    timer.start();
    clock.count += 1;
    EXPECT_EQ(timer.elapsed(), 1.0L / 3.0L);
    EXPECT_EQ(timer.frequency, 3);
    Clock::setSource(nullptr);
}

} // namespace
} // namespace quarnel
