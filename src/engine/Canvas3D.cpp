/*
 * Connects a host program to the engine: owns the one engine and the bitmap it draws into, and
 * passes levels, frames, keys and mouse movement on. A level is loaded and lit first, resize then
 * builds the frame buffer and hands its pixels to the engine, and only after that do frames draw.
 * Replacing or clearing a level swaps the whole engine but keeps the buffer, so the pixel pointer
 * is handed over again each time. Key codes become actions here, and the engine turns those into
 * camera states and switches.
 */
#include "engine/Canvas3D.h"

#include "engine/Action.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/ReloadView.h"
#include "lighting/SurfaceCache.h"
#include "raster/Renderer.h"

#include <new>

namespace quarnel {

// The renderer packs its rows; the hosts step through the picture by the bitmap's stride, rounded
// to a multiple of 4 bytes. Both agree only while a row of the picture needs no padding: checked
// here for the default picture, and by isPictureSize for a chosen one.
static_assert(Canvas3D::stride == Renderer::rowBytes(Canvas3D::pictureWidthPixels),
              "the frame buffer's rows must be exactly the rows the renderer writes");
static_assert(Canvas3D::stride % 4 == 0, "bitmap rows are a multiple of 4 bytes");
// The header has to spell the formula out for stride, because a class's own constexpr function
// cannot be called in its member initialisers; this keeps the two equal.
static_assert(Canvas3D::stride == Canvas3D::strideFor(Canvas3D::pictureWidthPixels));

namespace {

// Shifting the unsigned bits gives low byte first on any machine, also for negative values: -400
// is FFFFFE70 in hex and is stored as 70 FE FF FF.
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

// Defined here because deleting through unique_ptr needs the complete Engine, which the header
// only declares.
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

// The bounds are tested first, which keeps strideFor from overflowing. A width of 642 needs 1926
// bytes a row but has a stride of 1928, so it is refused.
bool Canvas3D::isPictureSize(int width, int height) {
    return width >= minPictureSide && width <= maxPictureSide && height >= minPictureSide &&
           height <= maxPictureSide && strideFor(width) == Renderer::rowBytes(width);
}

bool Canvas3D::setPictureSize(int width, int height) {
    if (!isPictureSize(width, height)) {
        return false;
    }
    chosenWidth = width;
    chosenHeight = height;
    return true;
}

bool Canvas3D::loadLevel(const std::uint8_t* data, std::size_t size) {
    if (!engine || !engine->loadLevel(data, size)) {
        return false;
    }
    engine->prepareLighting();
    return true;
}

bool Canvas3D::reloadLevel(const std::uint8_t* data, std::size_t size, std::int32_t cameraZone) {
    // Captured before the reset, since the old engine's destructor takes its camera along.
    ReloadView view;
    if (engine) {
        view = ReloadView::of(*engine);
    }
    engine.reset(); // first the old level goes, so that both never live at once
    engine.reset(Engine::instance());
    if (!loadLevel(data, size)) {
        return false;
    }
    if (pixels != nullptr) {
        engine->resize(pictureWidth, pictureHeight, pixels);
    }
    view.giveTo(*engine, cameraZone);
    return true;
}

void Canvas3D::clearLevel() {
    engine.reset();
    engine.reset(Engine::instance());
    if (pixels != nullptr && engine) {
        engine->resize(pictureWidth, pictureHeight, pixels);
    }
}

void Canvas3D::resize(int newClientWidth, int newClientHeight) {
    clientWidth = newClientWidth;
    // An 800-pixel client puts a 640-pixel picture at x = 80; a 600-pixel one gives -20, cutting
    // both sides alike.
    offsetX = (clientWidth - chosenWidth) / 2;
    offsetY = (newClientHeight - chosenHeight) / 2;
    clientHeight = newClientHeight;
    pictureWidth = chosenWidth;
    pictureHeight = chosenHeight;

    // The old buffer is given up before the new one is requested, so the two need not fit in
    // memory together.
    bitmap.clear();
    bitmap.shrink_to_fit();
    pixels = nullptr;
    try {
        bitmap.assign(std::size_t(pictureHeight) * strideFor(pictureWidth) + headerSize, 0);
    } catch (const std::bad_alloc&) {
        return; // the engine stays not ready and renders nothing
    }
    std::uint8_t* header = bitmap.data();
    putLittle32(header + 0, headerSize);
    putLittle32(header + 4, pictureWidth);
    putLittle32(header + 8, -pictureHeight); // negative: rows are stored top row first
    // One plane and 24 bits per pixel. The header fields not written here keep the zeros from
    // assign, which mean uncompressed.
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

void Canvas3D::advanceFrame() {
    if (engine) {
        engine->advanceFrame();
    }
}

void Canvas3D::drawFrame() {
    if (engine) {
        engine->drawFrame();
    }
}

Action Canvas3D::actionFor(int virtualKey) const {
    switch (virtualKey) {
    case Key::PageUp:
        return Action::ClimbUp;
    case Key::PageDown:
        return Action::ClimbDown;
    case Key::Left:
        return Action::StrafeLeft;
    case Key::Up:
        return Action::PitchPlus;
    case Key::Right:
        return Action::StrafeRight;
    case Key::Down:
        return Action::PitchMinus;
    case Key::A:
        return mouseLook == 1 ? Action::StrafeLeft : Action::TurnLeft;
    case Key::D:
        return mouseLook == 1 ? Action::StrafeRight : Action::TurnRight;
    case Key::S:
        return Action::WalkBackward;
    case Key::W:
        return Action::WalkForward;
    case Key::Tab:
        return Action::SwitchPlan;
    default:
        if (virtualKey >= Key::F1 && virtualKey <= Key::F12) {
            // Relies on the actions following SwitchStatistics in function-key order: F1 gives
            // SwitchStatistics itself, F3 the value two after it.
            return static_cast<Action>(static_cast<std::int32_t>(Action::SwitchStatistics) +
                                       (virtualKey - Key::F1));
        }
        return Action::None;
    }
}

bool Canvas3D::keyEvent(int virtualKey, bool pressed) {
    Action action = actionFor(virtualKey);
    // Codes outside 0 to 255 have no slot and simply use the current mapping.
    if (virtualKey >= 0 && static_cast<std::size_t>(virtualKey) < heldActions.size()) {
        Action& held = heldActions[static_cast<std::size_t>(virtualKey)];
        if (held != Action::None) {
            // If A was pressed as TurnLeft and mouse look then came on, its release would map to
            // StrafeLeft, leave turnState set and keep the camera turning.
            action = held; // a repeat or the release of a held key: what its press started
        }
        held = pressed ? action : Action::None;
    }
    return actionEvent(action, pressed);
}

bool Canvas3D::actionEvent(Action action, bool pressed) {
    return engine && engine->handleAction(action, pressed);
}

FrameStatistics Canvas3D::getStatistics() const {
    FrameStatistics s;
    s.mouseLook = mouseLook != 0;
    if (!engine) {
        return s;
    }
    s.frames = engine->getFrameCount();
    if (const Camera* camera = engine->getCamera()) {
        s.zone = camera->currentZone;
        s.position = {camera->position.x, camera->position.y, camera->position.z};
        s.heading = {camera->heading.x, camera->heading.y, camera->heading.z};
        s.viewDirection = {camera->viewDirection.x, camera->viewDirection.y, camera->viewDirection.z};
    }
    // Open portals are in this list too, though they get no surface.
    s.visibleTiles = static_cast<std::int32_t>(engine->getVisibleTiles().size());
    if (const Renderer* renderer = engine->getRenderer()) {
        s.triangles = renderer->getTriangleCount();
    }
    if (const SurfaceCache* surfaces = engine->getSurfaceCache()) {
        s.surfaces = surfaces->liveCount();
    }
    s.visibleParticles = static_cast<std::int32_t>(engine->getVisibleParticles().size());
    s.brightness = engine->getBrightnessStep();
    s.framesPerSecond = engine->getFramesPerSecond();
    s.truncated = engine->isTruncated();
    s.statisticsOn = engine->isStatisticsOn();
    return s;
}

// Mouse look is not tested here, so hosts must call this only while it is on. Each pixel is half a
// degree: dx = 20 turns by 10 degrees.
bool Canvas3D::mouseMove(int dx, int dy) {
    return engine && engine->mouseLook(dx, dy);
}

} // namespace quarnel
