// On all cores the one-thread time cannot be read off a frame, only bounded: it is at most the
// frame's time times the threads. A trial of one thread is made only when that bound is within one
// tick, so a trial that goes wrong costs one late frame at worst.
#include "host/ThreadGovernor.h"

#include "engine/Canvas3D.h"
#include "engine/Engine.h"
#include "raster/Renderer.h"

namespace quarnel {

ThreadGovernor::ThreadGovernor(int most, double tickMs) : most(most < 1 ? 1 : most), tickMs(tickMs) {}

int ThreadGovernor::frameDrawn(double ms) {
    if (most == 1) {
        return current;
    }
    if (trial) {
        trial = false;
        current = ms <= upShare * tickMs / 2 ? 1 : most;
        sum = 0.0;
        counted = 0;
        return current;
    }
    sum += ms;
    if (++counted < frames) {
        return current;
    }
    const double mean = sum / counted;
    sum = 0.0;
    counted = 0;
    if (current == 1) {
        if (mean > upShare * tickMs) {
            current = most;
            sinceTrial = 0;
        }
        return current;
    }
    sinceTrial += frames;
    if (sinceTrial >= probeEvery && mean * most <= tickMs) {
        sinceTrial = 0;
        trial = true;
        current = 1;
    }
    return current;
}

void ThreadGovernor::drawn(double ms, Canvas3D& canvas) {
    const int before = current;
    if (frameDrawn(ms) != before) {
        applyTo(canvas);
    }
}

void ThreadGovernor::applyTo(Canvas3D& canvas) const {
    Engine* engine = canvas.getEngine();
    if (engine != nullptr && engine->getRenderer() != nullptr) {
        engine->getRenderer()->setThreadCount(current);
    }
}

} // namespace quarnel
