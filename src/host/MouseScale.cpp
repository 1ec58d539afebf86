/*
 * Turns pixel movement into whole engine units and carries the cut-off fraction over: at 0.2
 * degrees per pixel, three one-pixel moves add up to 0.4, 0.8 and 1.2, giving 0, 0 and 1.
 */
#include "host/MouseScale.h"

#include <cmath>

namespace quarnel {

MouseScale::MouseScale(float degreesPerPixel, bool invert)
    : unitsPerPixel(static_cast<double>(degreesPerPixel) / static_cast<double>(engineDegrees)), invert(invert) {}

void MouseScale::scale(int dx, int dy, int& unitsX, int& unitsY) {
    const double x = restX + dx * unitsPerPixel;
    const double y = restY + (invert ? -dy : dy) * unitsPerPixel;
    unitsX = static_cast<int>(std::trunc(x));
    unitsY = static_cast<int>(std::trunc(y));
    restX = x - unitsX;
    restY = y - unitsY;
}

} // namespace quarnel
