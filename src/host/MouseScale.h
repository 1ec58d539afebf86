// The player's mouse sensitivity and inversion in front of the engine, which turns half a degree
// for each unit of mouse movement it is given: the window hands it units, not pixels, so that a
// recording holds what the engine got and replays the same without the player's settings.
#pragma once

namespace quarnel {

class MouseScale {
public:
    static constexpr float engineDegrees = 0.5f; // the engine's turn per unit

    // `degreesPerPixel`: the turn one pixel of movement should give; `invert`: moving the mouse up
    // looks down.
    MouseScale(float degreesPerPixel, bool invert);
    virtual ~MouseScale() = default;

    // The engine's units for a movement of (dx, dy) pixels; what is left of a unit is kept for the
    // next movement, so slow movements still turn.
    void scale(int dx, int dy, int& unitsX, int& unitsY);

private:
    double unitsPerPixel;
    bool invert;
    double restX = 0.0; // part of a unit not yet handed on, |rest| < 1
    double restY = 0.0;
};

} // namespace quarnel
