#include "host/FramePacer.h"

#include <algorithm>

namespace quarnel {

FramePacer::FramePacer(std::uint64_t tickCounts, std::uint64_t frequency)
    : tickCounts(std::max<std::uint64_t>(tickCounts, 1)), frequency(std::max<std::uint64_t>(frequency, 1)) {}

void FramePacer::start(std::uint64_t now) {
    nextTick = now + tickCounts;
}

bool FramePacer::countTicks(std::uint64_t now) {
    if (hidden) {
        nextTick = now + tickCounts;
        return false;
    }
    if (now < nextTick) {
        return false;
    }
    const std::uint64_t ticks = 1 + (now - nextTick) / tickCounts;
    nextTick += ticks * tickCounts;
    if (paused) {
        return false;
    }
    framesDue = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(framesDue) + ticks, maxCatchUp));
    return true;
}

int FramePacer::waitMs(std::uint64_t now) const {
    if (hidden) {
        return hiddenWaitMs;
    }
    if (now >= nextTick) {
        return 0;
    }
    // Rounded up, so that the wait never ends just before the tick.
    return static_cast<int>(((nextTick - now) * 1000 + frequency - 1) / frequency);
}

void FramePacer::wantFrame() {
    framesDue = std::max(framesDue, 1);
}

int FramePacer::takeFrames() {
    const int frames = hidden ? 0 : framesDue;
    framesDue = 0;
    return frames;
}

void FramePacer::setHidden(bool on, std::uint64_t now) {
    if (on == hidden) {
        return;
    }
    hidden = on;
    framesDue = 0;
    if (!on) {
        nextTick = now + tickCounts;
        framesDue = 1;
    }
}

} // namespace quarnel
