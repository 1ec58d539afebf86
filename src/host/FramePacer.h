// When the window draws: a frame every tick (10 ms on the real clock), ticks missed while a
// present waited for the display caught up a few at most, one frame more when a switch or the
// mouse asks for it now, only those while paused, and nothing while the window is hidden. Counter values are those of
// Clock::counter(); the pacer reads no clock itself.
#pragma once

#include <cstdint>

namespace quarnel {

class FramePacer {
public:
    static constexpr int maxCatchUp = 5;     // ticks drawn at once after a long wait; more are dropped
    static constexpr int hiddenWaitMs = 250; // a hidden window's longest sleep (a stop signal is seen then)

    // `tickCounts`: counter counts in one tick (at least 1); `frequency`: counts per second.
    FramePacer(std::uint64_t tickCounts, std::uint64_t frequency);
    virtual ~FramePacer() = default;

    // The first tick is due one tick after `now`.
    void start(std::uint64_t now);
    // The ticks that have come by `now` become frames due. True when any did.
    bool countTicks(std::uint64_t now);
    // How long the loop may wait for an event at `now` before the next tick is due, in ms.
    int waitMs(std::uint64_t now) const;
    // One frame at the next repaint, tick or not (a switch changed, the mouse looked).
    void wantFrame();
    // The frames to draw now; none are due afterwards.
    int takeFrames();
    // Hidden: no frame is due and ticks are not counted; shown again at `now`: one frame now
    // and the ticks from there.
    void setHidden(bool on, std::uint64_t now);
    bool isHidden() const { return hidden; }
    // Paused: ticks give no frames; a frame asked for (wantFrame) is still drawn.
    void setPaused(bool on) { paused = on; }
    bool isPaused() const { return paused; }

private:
    std::uint64_t tickCounts;
    std::uint64_t frequency;
    std::uint64_t nextTick = 0; // counter at which the next tick is due
    int framesDue = 1;          // the first repaint draws frame 1
    bool hidden = false;
    bool paused = false;
};

} // namespace quarnel
