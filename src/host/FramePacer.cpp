#include "host/FramePacer.h"

#include <algorithm>

namespace quarnel {

FramePacer::FramePacer(std::uint64_t tickCounts, std::uint64_t frequency)
    : tickCounts(std::max<std::uint64_t>(tickCounts, 1)), frequency(std::max<std::uint64_t>(frequency, 1)) {}

void FramePacer::start(std::uint64_t now) {
    nextTick = now + tickCounts;
    nextRefresh = now;
}

void FramePacer::setRefresh(int hz, bool vsync) {
    refreshHz = vsync ? (hz > 0 ? hz : assumedRefreshHz) : 0;
    refreshCounts = refreshHz > 0 ? std::max<std::uint64_t>(frequency / static_cast<std::uint64_t>(refreshHz), 1) : 0;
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
    const std::uint64_t newest = nextTick + (ticks - 1) * tickCounts; // when the newest of them came
    nextTick += ticks * tickCounts;
    if (paused) {
        return false;
    }
    stepsDue = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(stepsDue) + ticks, maxCatchUp));
    if (refreshCounts == 0) {
        drawingDue = true;
        return true;
    }
    // Refreshes that came before this tick are past: nothing can be drawn for them any more.
    if (nextRefresh < newest) {
        nextRefresh += (newest - nextRefresh + refreshCounts - 1) / refreshCounts * refreshCounts;
    }
    // The refresh shows this step when the next tick comes at or after it.
    if (nextRefresh < newest + tickCounts) {
        drawingDue = true;
        nextRefresh += refreshCounts;
    }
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

void FramePacer::wantDrawing() {
    drawingDue = true;
}

int FramePacer::takeSteps() {
    const int steps = hidden ? 0 : stepsDue;
    stepsDue = 0;
    return steps;
}

bool FramePacer::takeDrawing() {
    const bool drawing = !hidden && drawingDue;
    drawingDue = false;
    return drawing;
}

void FramePacer::presented(std::uint64_t start, std::uint64_t end) {
    if (refreshCounts != 0 && end >= start && end - start > refreshCounts / 4) {
        nextRefresh = end + refreshCounts;
    }
}

void FramePacer::setHidden(bool on, std::uint64_t now) {
    if (on == hidden) {
        return;
    }
    hidden = on;
    stepsDue = 0;
    drawingDue = !on;
    if (!on) {
        nextTick = now + tickCounts;
    }
}

} // namespace quarnel
