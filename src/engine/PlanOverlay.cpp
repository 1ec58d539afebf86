// World to picture in 32-bit float, truncated toward zero, the same in every host.
#include "engine/PlanOverlay.h"

#include "engine/Camera.h"
#include "raster/Renderer.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>

namespace quarnel {

namespace {

using Colour = PlanMapper::Colour;

// Blue, green, red of each kind.
Colour colourOf(LevelPlan::Kind kind) {
    switch (kind) {
    case LevelPlan::Kind::Floor:
        return {110, 140, 150};
    case LevelPlan::Kind::SkyFloor:
        return {210, 170, 120};
    case LevelPlan::Kind::Wall:
        return {235, 235, 235};
    case LevelPlan::Kind::Portal:
        return {255, 140, 60};
    case LevelPlan::Kind::Window:
        return {200, 200, 40};
    case LevelPlan::Kind::Door:
        return {20, 130, 230};
    case LevelPlan::Kind::Moving:
        return {220, 90, 170};
    case LevelPlan::Kind::Light:
        return {0, 220, 255};
    case LevelPlan::Kind::Particles:
        return {0, 80, 224};
    }
    return {255, 255, 255};
}

constexpr Colour CameraColour{32, 224, 32};
constexpr float Far = 1048576.0f; // picture coordinates are held to this before they become integers

// Converting NaN or a float beyond the integer's range is undefined in C++, so every coordinate is
// held between -Far and Far first. The negated test is also true for NaN, which therefore ends at
// -1048576. Inside the range the fraction is dropped: 37.9 gives 37 and -0.5 gives 0.
std::int32_t pixel(float value) {
    if (!(value > -Far)) {
        return static_cast<std::int32_t>(-Far);
    }
    return static_cast<std::int32_t>(std::min(value, Far));
}

} // namespace

const std::uint8_t* PlanOverlay::draw(const Map& map, const AnimationManager* animations,
                                      const PartikelManager* particles, const Camera& camera,
                                      Renderer& renderer, const std::uint8_t* picture, int width, int height,
                                      const Text* overlay, const Text* notice) {
    // The level is read into the plan only once per overlay. Later calls use their map just to
    // find the camera's band, so another level needs another overlay object.
    if (!built) {
        plan.build(map, animations, particles);
        built = true;
    }
    lines.clear();
    squares.clear();
    const int band = plan.bandOf(map, camera.currentZone, camera.position.y);
    LevelPlan::Box box = plan.boxOf(band);
    // The box is a copy, so adding the camera's place here does not widen the plan's own box for
    // later frames. It keeps a camera outside the band's corners within the picture.
    box.add(camera.position.x, camera.position.z);
    if (box.empty) {
        box.add(0.0f, 0.0f);
    }
    // At least one world unit and one pixel keep the scale finite and positive, for a box without
    // extent as for a picture smaller than its margins: a width of 20 would otherwise leave 20 -
    // 24 = -4.
    const float spanX = std::max(box.maxX - box.minX, 1.0f);
    const float spanZ = std::max(box.maxZ - box.minZ, 1.0f);
    const float roomX = static_cast<float>(std::max(width - 2 * Margin, 1));
    const float roomY = static_cast<float>(std::max(height - 2 * Margin, 1));
    // The smaller ratio lets both directions fit. For 640 x 480 pixels the room is 616 x 456; a
    // box of 100 x 50 units gets min(6.16, 9.12) = 6.16, fills the width and takes 308 rows, so
    // top becomes 12 + 148 / 2 = 86.
    const float scale = std::min(roomX / spanX, roomY / spanZ);
    // Centred in the room the margin leaves.
    const float left = static_cast<float>(Margin) + (roomX - spanX * scale) * 0.5f;
    const float top = static_cast<float>(Margin) + (roomY - spanZ * scale) * 0.5f;
    const auto px = [&](float x) { return left + (x - box.minX) * scale; };
    // Picture rows grow downwards while z grows up the plan, so rows are counted from maxZ.
    const auto py = [&](float z) { return top + (box.maxZ - z) * scale; };

    for (const LevelPlan::Segment& s : plan.getSegments()) {
        if (s.band == band) {
            lines.push_back(PlanMapper::Line{pixel(px(s.x0)), pixel(py(s.z0)), pixel(px(s.x1)),
                                             pixel(py(s.z1)), colourOf(s.kind)});
        }
    }
    for (const LevelPlan::Mark& m : plan.getMarks()) {
        if (m.band == band) {
            squares.push_back(PlanMapper::Square{pixel(px(m.x)), pixel(py(m.z)),
                                                 m.kind == LevelPlan::Kind::Light ? 2 : 1, colourOf(m.kind)});
        }
    }
    // The view cone: the heading turned 30 degrees either way, a sixth of the picture long.
    const float cx = px(camera.position.x);
    const float cy = py(camera.position.z);
    float hx = camera.heading.x;
    float hz = camera.heading.z;
    // Only x and z of the heading count here, so their length need not be 1 and is divided out. A
    // heading without a usable length in plan points along +x instead.
    const float length = std::sqrt(hx * hx + hz * hz);
    if (length > 0.0f && std::isfinite(length)) {
        hx = hx / length;
        hz = hz / length;
    } else {
        hx = 1.0f;
        hz = 0.0f;
    }
    const float cosHalf = 0.8660254f;
    const float sinHalf = 0.5f;
    const float reach = static_cast<float>(std::min(width, height)) / 6.0f;
    // The rotation by +30 degrees gives a, the one by -30 degrees gives b. A heading of (0, 1)
    // yields a = (-0.5, 0.866) and b = (0.5, 0.866).
    const float ax = hx * cosHalf - hz * sinHalf;
    const float az = hx * sinHalf + hz * cosHalf;
    const float bx = hx * cosHalf + hz * sinHalf;
    const float bz = hz * cosHalf - hx * sinHalf;
    // Each corner is converted once and shared by its two edges, so the cone's outline closes
    // exactly. The reach is in pixels and not multiplied by scale, which keeps the cone equally
    // large for any level.
    const std::int32_t x0 = pixel(cx);
    const std::int32_t y0 = pixel(cy);
    const std::int32_t x1 = pixel(cx + ax * reach);
    const std::int32_t y1 = pixel(cy - az * reach);
    const std::int32_t x2 = pixel(cx + bx * reach);
    const std::int32_t y2 = pixel(cy - bz * reach);
    lines.push_back(PlanMapper::Line{x0, y0, x1, y1, CameraColour});
    lines.push_back(PlanMapper::Line{x0, y0, x2, y2, CameraColour});
    lines.push_back(PlanMapper::Line{x1, y1, x2, y2, CameraColour});
    squares.push_back(PlanMapper::Square{x0, y0, 3, CameraColour});
    const Text* const texts[] = {overlay, notice};
    return renderer.drawPlan(picture, lines, squares, texts);
}

} // namespace quarnel
