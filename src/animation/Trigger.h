// The engine's timing primitive: a millisecond timer on the clock seam's tick count that fires
// when strictly more than its period has passed since it last fired.
#pragma once

#include <cstdint>

namespace quarnel {

class Trigger {
public:
    Trigger() = default;
    virtual ~Trigger() = default;

    // Arms the trigger: the next period is measured from the current tick.
    void start(std::uint32_t newPeriod);
    // Called by whatever it paces, as often as it likes; fires at most once per call.
    bool check();

    std::uint32_t period = 0;   // ms; fires only when strictly more than this has passed
    std::uint32_t lastTick = 0; // tick of the last firing or start; 0 = never armed
};

} // namespace quarnel
