// Where the engine's time comes from: the real clock in the window host, a virtual one in
// headless runs and tests. Clock is the only reader; nothing else asks the system for time.
#pragma once

#include <cstdint>

namespace quarnel {

class TimeSource {
public:
    virtual ~TimeSource() = default;
    // Milliseconds since some fixed start; unsigned 32-bit, wraps after about 49 days.
    virtual std::uint32_t tickCount() = 0;
    // High-resolution counter, in units of 1 / frequency() seconds.
    virtual std::uint64_t counter() = 0;
    // Counts per second of counter(); constant for the life of the source.
    virtual std::uint64_t frequency() = 0;
};

} // namespace quarnel
