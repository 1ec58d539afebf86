// What the facade tells about the last frame and the camera, for hosts (the headless statistics
// lines) and programs that embed the engine: plain values, a copy taken when asked.
#pragma once

#include <array>
#include <cstdint>

namespace quarnel {

struct FrameStatistics {
    std::uint64_t frames = 0;             // frames rendered since the level was loaded
    std::int32_t zone = 0;                // id of the zone the camera is in
    std::array<float, 3> position{};      // the eye, world units, y up
    std::array<float, 3> heading{};       // walking direction; its x-z angle is the view's yaw
    std::array<float, 3> viewDirection{}; // where the view looks; its y gives the pitch
    std::int32_t visibleTiles = 0;        // tiles the last frame's portal traversal collected
    std::int32_t triangles = 0;           // triangles the last frame drew
    std::int32_t surfaces = 0;            // lit surfaces alive in the surface cache
    std::int32_t visibleParticles = 0;    // particles inside the last frame's view
    std::int32_t brightness = 0;          // the F6 / F7 brightness step, 0 by default
    float framesPerSecond = 0.0f;         // the overlay's averaged rate; 0 until the overlay has run
    bool truncated = false;               // the last frame stopped at its work budget
    bool statisticsOn = false;            // the overlay (F1) is on
    bool mouseLook = false;               // A and D strafe; mouse movement turns and tilts
};

} // namespace quarnel
