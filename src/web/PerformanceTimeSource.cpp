#include "web/PerformanceTimeSource.h"

#include <emscripten.h>

namespace quarnel {

PerformanceTimeSource::PerformanceTimeSource() : start(emscripten_get_now()) {}

double PerformanceTimeSource::elapsedMs() {
    // performance.now() does not go back, but browsers coarsen it; keep the readings monotonic
    // whatever the coarsening does.
    const double now = emscripten_get_now() - start;
    if (now > latest) {
        latest = now;
    }
    return latest;
}

std::uint32_t PerformanceTimeSource::tickCount() {
    // Whole milliseconds, wrapping at 2^32 as the engine's tick count does.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(elapsedMs()));
}

std::uint64_t PerformanceTimeSource::counter() {
    return static_cast<std::uint64_t>(elapsedMs() * 1000.0);
}

} // namespace quarnel
