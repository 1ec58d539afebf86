// The real clock of the web page: the browser's performance.now(), a monotonic millisecond count
// with a fraction, as the engine's tick count and high-resolution counter.
#pragma once

#include "base/TimeSource.h"

namespace quarnel {

class PerformanceTimeSource : public TimeSource {
public:
    static constexpr std::uint64_t countsPerSecond = 1000000; // counter() in microseconds

    PerformanceTimeSource();
    std::uint32_t tickCount() override;
    std::uint64_t counter() override;
    std::uint64_t frequency() override { return countsPerSecond; }

private:
    // Milliseconds since the source was made; never negative, never smaller than a reading before.
    double elapsedMs();

    double start; // performance.now() at construction: tick 0 and counter 0
    double latest = 0.0;
};

} // namespace quarnel
