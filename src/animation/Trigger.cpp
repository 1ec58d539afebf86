#include "animation/Trigger.h"

#include "base/Clock.h"

namespace quarnel {

void Trigger::start(std::uint32_t newPeriod) {
    period = newPeriod;
    lastTick = Clock::tickCount();
}

bool Trigger::check() {
    const std::uint32_t now = Clock::tickCount();
    if (lastTick == 0) {
        lastTick = now; // a trigger never started arms itself here
    }
    // Unsigned difference: a tick count that wrapped past 0xFFFFFFFF still gives the true interval.
    const std::uint32_t elapsed = now - lastTick;
    if (elapsed > period) {
        lastTick = now;
        return true;
    }
    return false;
}

} // namespace quarnel
