#include "base/VirtualTimeSource.h"

namespace quarnel {

VirtualTimeSource::VirtualTimeSource(std::uint32_t startTick) : tick(startTick) {}

void VirtualTimeSource::advanceMs(std::uint32_t ms) {
    tick += ms; // unsigned: wraps like the system tick count
    count += static_cast<std::uint64_t>(ms) * (countsPerSecond / 1000);
}

void VirtualTimeSource::advanceCounter(std::uint64_t counts) {
    count += counts;
}

} // namespace quarnel
