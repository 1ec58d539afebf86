// The real clock for the window host: std::chrono::steady_clock, never set back.
#pragma once

#include "base/TimeSource.h"

#include <chrono>

namespace quarnel {

class SteadyTimeSource : public TimeSource {
public:
    SteadyTimeSource();
    std::uint32_t tickCount() override;
    std::uint64_t counter() override;
    std::uint64_t frequency() override;

private:
    std::chrono::steady_clock::time_point start; // tick 0 and counter 0
};

} // namespace quarnel
