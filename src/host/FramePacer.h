// When the window steps the world and when it draws. The world takes a step every tick (10 ms on
// the real clock; ticks missed while the loop was away are caught up a few at most), since the
// engine's motion is per step. A step is drawn only when the display will show it: the last step
// before each of the display's refreshes (every step without vsync, or when the refresh comes as
// often as the tick). A drawing is also made at once when something asks for one (a switch
// changed, a message came). Paused: no step, only what is asked for is drawn; hidden: nothing.
// Counter values are those of Clock::counter(); the pacer reads no clock itself.
#pragma once

#include <cstdint>

namespace quarnel {

class FramePacer {
public:
    static constexpr int maxCatchUp = 5;        // steps taken at once after a long wait; more are dropped
    static constexpr int hiddenWaitMs = 250;    // a hidden window's longest sleep (a stop signal is seen then)
    static constexpr int assumedRefreshHz = 60; // a display that reports no refresh rate (Xvfb) is taken to have this

    // `tickCounts`: counter counts in one tick (at least 1); `frequency`: counts per second.
    FramePacer(std::uint64_t tickCounts, std::uint64_t frequency);
    virtual ~FramePacer() = default;

    // The first tick is due one tick after `now`.
    void start(std::uint64_t now);
    // The display refreshes `hz` times a second (0 or less: it does not say, assumedRefreshHz is
    // taken); without `vsync` every step is drawn.
    void setRefresh(int hz, bool vsync);
    // The refresh rate the drawings follow, in Hz; 0 without vsync.
    int getRefreshHz() const { return refreshHz; }
    // The ticks that have come by `now` become steps due, and a drawing when the newest of them is
    // the last before a refresh. True when any tick came.
    bool countTicks(std::uint64_t now);
    // How long the loop may wait for an event at `now` before the next tick is due, in ms.
    int waitMs(std::uint64_t now) const;
    // A drawing of the world as it stands at the next repaint, step or not (a switch changed).
    void wantDrawing();
    // The steps to take now; none are due afterwards.
    int takeSteps();
    // Whether to draw now (after the steps); no drawing is due afterwards.
    bool takeDrawing();
    // A present began at `start` and ended at `end`. One that waited for the display (more than a
    // quarter of a refresh) ended at a refresh: the refreshes to come are counted from there.
    void presented(std::uint64_t start, std::uint64_t end);
    // Hidden: nothing is due and ticks are not counted; shown again at `now`: a drawing now and
    // the ticks from there.
    void setHidden(bool on, std::uint64_t now);
    bool isHidden() const { return hidden; }
    // Paused: ticks give no steps; a drawing asked for (wantDrawing) is still made.
    void setPaused(bool on) { paused = on; }
    bool isPaused() const { return paused; }

private:
    std::uint64_t tickCounts;
    std::uint64_t frequency;
    std::uint64_t refreshCounts = 0; // counts from one refresh to the next; 0: every step is drawn
    int refreshHz = 0;
    std::uint64_t nextTick = 0;    // counter at which the next tick is due
    std::uint64_t nextRefresh = 0; // counter of the first refresh no drawing has been made for yet
    int stepsDue = 1;              // the first repaint takes step 1
    bool drawingDue = true;        // and draws it
    bool hidden = false;
    bool paused = false;
};

} // namespace quarnel
