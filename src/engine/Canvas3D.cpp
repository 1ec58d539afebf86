#include "engine/Canvas3D.h"

#include "engine/Action.h"
#include "engine/Engine.h"

#include <new>

namespace quarnel {

namespace {

void putLittle32(std::uint8_t* at, std::int32_t value) {
    auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

void putLittle16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

} // namespace

Canvas3D::Canvas3D() : engine(Engine::instance()) {}

Canvas3D::~Canvas3D() = default;

const std::uint8_t* Canvas3D::getPicture() const {
    if (pixels == nullptr || !engine) {
        return pixels;
    }
    return engine->getPicture();
}

bool Canvas3D::loadLevel(const char* path) {
    if (!engine || !engine->loadLevel(path)) {
        return false;
    }
    engine->prepareLighting();
    return true;
}

void Canvas3D::resize(int newClientWidth, int newClientHeight) {
    clientWidth = newClientWidth;
    offsetX = (clientWidth - pictureWidthPixels) / 2;
    offsetY = (newClientHeight - pictureHeightPixels) / 2;
    clientHeight = newClientHeight;
    pictureWidth = pictureWidthPixels;
    pictureHeight = pictureHeightPixels;

    bitmap.clear();
    bitmap.shrink_to_fit();
    pixels = nullptr;
    try {
        bitmap.assign(frameBufferSize, 0);
    } catch (const std::bad_alloc&) {
        return; // the engine stays not ready and renders nothing
    }
    std::uint8_t* header = bitmap.data();
    putLittle32(header + 0, headerSize);
    putLittle32(header + 4, pictureWidth);
    putLittle32(header + 8, -pictureHeight); // negative: rows are stored top row first
    putLittle16(header + 12, 1);
    putLittle16(header + 14, 24);
    pixels = header + headerSize;
    if (engine) {
        engine->resize(pictureWidth, pictureHeight, pixels);
    }
}

void Canvas3D::renderFrame() {
    if (engine) {
        engine->renderFrame();
    }
}

std::int32_t Canvas3D::actionFor(int virtualKey) const {
    switch (virtualKey) {
    case Key::PageUp:
        return ClimbUp;
    case Key::PageDown:
        return ClimbDown;
    case Key::Left:
        return StrafeLeft;
    case Key::Up:
        return PitchPlus;
    case Key::Right:
        return StrafeRight;
    case Key::Down:
        return PitchMinus;
    case Key::A:
        return mouseLook == 1 ? StrafeLeft : TurnLeft;
    case Key::D:
        return mouseLook == 1 ? StrafeRight : TurnRight;
    case Key::S:
        return WalkBackward;
    case Key::W:
        return WalkForward;
    default:
        if (virtualKey >= Key::F1 && virtualKey <= Key::F12) {
            return SwitchStatistics + (virtualKey - Key::F1);
        }
        return None;
    }
}

bool Canvas3D::keyEvent(int virtualKey, bool pressed) {
    return engine && engine->handleAction(actionFor(virtualKey), pressed);
}

bool Canvas3D::mouseMove(int dx, int dy) {
    return engine && engine->mouseLook(dx, dy);
}

} // namespace quarnel
