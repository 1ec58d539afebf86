// Dispatches every time query to the installed source (the steady clock by default).
#include "base/Clock.h"

#include "base/SteadyTimeSource.h"

namespace quarnel {

namespace {

SteadyTimeSource& steadySource() {
    static SteadyTimeSource steady;
    return steady;
}

TimeSource* installed = nullptr; // nullptr: the steady clock

TimeSource& current() {
    return installed != nullptr ? *installed : steadySource();
}

} // namespace

std::uint32_t Clock::tickCount() {
    return current().tickCount();
}

std::uint64_t Clock::counter() {
    return current().counter();
}

std::uint64_t Clock::frequency() {
    return current().frequency();
}

void Clock::setSource(TimeSource* source) {
    installed = source;
}

TimeSource* Clock::source() {
    return &current();
}

} // namespace quarnel
