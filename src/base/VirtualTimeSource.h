// A clock that only moves when told to: headless runs and tests advance it frame by frame so
// that the same input always gives the same pictures.
#pragma once

#include "base/TimeSource.h"

namespace quarnel {

class VirtualTimeSource : public TimeSource {
public:
    static constexpr std::uint64_t countsPerSecond = 1000000; // counter() ticks in microseconds

    explicit VirtualTimeSource(std::uint32_t startTick = 0);
    std::uint32_t tickCount() override { return tick; }
    // Each reading moves the counter on by the read step first (0 unless set), so that a frame
    // timer that reads it at the start and end of a frame measures a fixed, repeatable time.
    std::uint64_t counter() override { return count += readStep; }
    std::uint64_t frequency() override { return countsPerSecond; }

    // Moves the tick count (wrapping) and the counter forward together.
    void advanceMs(std::uint32_t ms);
    // Moves only the high-resolution counter, for frame timers measured below a millisecond.
    void advanceCounter(std::uint64_t counts);
    // Headless runs: how far every counter() reading advances the counter.
    void setReadStep(std::uint64_t counts) { readStep = counts; }
    // Sets the tick count directly, for tests of wrap-around; the counter is left alone.
    void setTick(std::uint32_t value) { tick = value; }

private:
    std::uint32_t tick;
    std::uint64_t count = 0;
    std::uint64_t readStep = 0; // counts added before each counter() reading
};

} // namespace quarnel
