// The frame timer of the statistics overlay: seconds since the frame driver started it, read
// from the clock seam's high-resolution counter.
#pragma once

#include <cstdint>

namespace quarnel {

class Timer {
public:
    Timer() = default;
    virtual ~Timer() = default;

    // Starts the measurement: elapsed counts from here.
    void start();
    // Seconds from start to now, (now - start) / frequency in extended precision.
    long double elapsed();

    std::int64_t frequency = 0;  // counts per second, read at each elapsed
    std::int64_t startCount = 0; // counter at start
    std::int64_t nowCount = 0;   // counter at the last elapsed
};

} // namespace quarnel
