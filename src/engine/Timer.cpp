/*
 * Takes the difference of two counter readings; elapsed leaves startCount alone, so it can be
 * polled repeatedly after one start.
 */
#include "engine/Timer.h"

#include "base/Clock.h"

namespace quarnel {

void Timer::start() {
    startCount = static_cast<std::int64_t>(Clock::counter());
}

long double Timer::elapsed() {
    frequency = static_cast<std::int64_t>(Clock::frequency());
    nowCount = static_cast<std::int64_t>(Clock::counter());
    return static_cast<long double>(nowCount - startCount) / static_cast<long double>(frequency);
}

} // namespace quarnel
