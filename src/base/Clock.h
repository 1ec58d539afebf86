// The engine's single clock seam: triggers, particle timing and the frame timer read time here
// and nowhere else, so a run driven by a virtual source is exactly repeatable.
#pragma once

#include <cstdint>

namespace quarnel {

class TimeSource;

class Clock {
public:
    // Millisecond tick count (unsigned 32-bit, wraps); differences must be taken in uint32_t.
    static std::uint32_t tickCount();
    // High-resolution counter and its frequency in counts per second.
    static std::uint64_t counter();
    static std::uint64_t frequency();

    // Hosts and tests install the source before the engine runs; nullptr restores the real clock.
    // The source is not owned and must outlive its installation.
    static void setSource(TimeSource* source);
    static TimeSource* source();
};

} // namespace quarnel
