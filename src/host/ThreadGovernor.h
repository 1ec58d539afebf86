// How many threads the window draws with when the user has not chosen (--threads): as few as the
// frames need. A frame that takes a small share of the tick on one thread is drawn on one, which
// leaves the other cores idle; once frames take half the tick or more, every core draws. The
// pictures are the same bytes whichever count draws them.
#pragma once

namespace quarnel {

class Canvas3D;

class ThreadGovernor {
public:
    static constexpr int frames = 16;          // frames averaged before a decision
    static constexpr double upShare = 0.5;     // on one thread: above this share of the tick, all cores
    static constexpr int probeEvery = 200;     // on all cores: frames between trials of one thread
    // `most`: the threads a heavy frame gets (the cores); `tickMs`: the frame period.
    ThreadGovernor(int most, double tickMs);
    virtual ~ThreadGovernor() = default;

    // The count to draw the next frame with.
    int threads() const { return current; }
    // After each frame: how long it took to draw (ms) on threads(). Returns the count for the next.
    int frameDrawn(double ms);
    // Gives the canvas's renderer threads() (a reload makes a new one).
    void applyTo(Canvas3D& canvas) const;
    // frameDrawn, and the canvas's renderer is given the new count when it changes.
    void drawn(double ms, Canvas3D& canvas);

private:
    int most;
    double tickMs;
    int current = 1;
    double sum = 0.0; // of the frames since the last decision
    int counted = 0;
    int sinceTrial = 0;  // frames drawn on all cores since the last trial of one thread
    bool trial = false;  // the frame being drawn is a trial of one thread
};

} // namespace quarnel
