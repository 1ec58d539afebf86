// A point in the world drawn as a flat picture that always faces the viewer: its position,
// picture size and where the frame's projection put it on the screen.
#pragma once

#include "geometry/Vec.h"

#include <array>
#include <cstdint>

namespace quarnel {

// A projected point relative to the centre of the picture, y upwards.
struct ScreenPoint {
    float x = 0.0f;
    float y = 0.0f;
};

class Object2D {
public:
    Object2D() = default;
    virtual ~Object2D();

    Vec position;                       // current world position
    float height = 0.0f;                // world units if scaleWithDistance, else screen pixels
    float width = 0.0f;                 // same units as height
    std::uint8_t scaleWithDistance = 1; // 1: world-sized, scaled by perspective and scale; 0: pixels
    Vec eyePosition;                    // position after the frame's view transforms
    float screenX = 0.0f;               // projected centre
    float screenY = 0.0f;
    std::array<ScreenPoint, 4> corners{}; // (x0, y0), (x1, y0), (x1, y1), (x0, y1); y0 is the top edge
    float scale = 1.0f;                   // size factor, used only when scaleWithDistance is 1
};

} // namespace quarnel
