// Construction and destruction order of the managers and the frame driver's fixed pass order.
#include "engine/Engine.h"

#include "animation/AnimationManager.h"
#include "effects/PartikelManager.h"
#include "effects/SkyBox.h"
#include "engine/Action.h"
#include "engine/Camera.h"
#include "io/EngineIO.h"
#include "lighting/MaterialManager.h"
#include "lighting/Texture.h"
#include "visibility/Frustum.h"
#include "world/Map.h"

namespace quarnel {

Engine::Engine()
    : map(Map::instance()), camera(Camera::instance()), engineIO(EngineIO::instance()), skyBox(SkyBox::instance()),
      animationManager(AnimationManager::instance()), partikelManager(PartikelManager::instance()),
      materialManager(MaterialManager::instance()) {}

Engine::~Engine() {
    map.reset();
    engineIO.reset(); // takes the material manager with it
    materialManager = nullptr;
    frustum.reset();
    skyBox.reset();
    animationManager.reset();
    partikelManager.reset();
    camera.reset();
}

bool Engine::loadLevel(const char* path) { return engineIO && engineIO->load(path); }

void Engine::prepareLighting() {}

void Engine::resize(int pictureWidth, int pictureHeight, std::uint8_t* pixels) {
    frustum = std::make_unique<Frustum>(pictureWidth, pictureHeight);
    framePixels = pixels;
    width = pictureWidth;
    height = pictureHeight;
    ready = 1;
}

void Engine::buildViewMatrices() {
    viewHeading.assign(camera->heading);
    viewPosition.assign(camera->position);
    viewDirection.assign(camera->viewDirection);
    float headingAngle = viewHeading.headingAngle();
    float pitchAngle = viewDirection.pitchAngle();
    translation.identity();
    yawRotation.identity();
    pitchRotation.identity();
    viewPosition.scale(-1.0f);
    translation.setTranslation(viewPosition);
    yawRotation.rotationY(headingAngle);
    pitchRotation.rotationX(pitchAngle);
}

void Engine::shiftTextures() {
    if (materialManager == nullptr) {
        return;
    }
    for (Tile* tile : visibleTiles) {
        if (tile->shiftMode != 0) {
            if (Texture* texture = materialManager->getTexture(tile->materialId)) {
                texture->shift(tile->shiftMode);
            }
        }
    }
}

void Engine::renderFrame() {
    if (ready == 0) {
        return;
    }
    camera->update(); // 1.
    inFrame = 1;                  // 2. (the frame timer lands with the overlay)
    buildViewMatrices();          // 3. to 7.
    visibleTiles.clear();         // 8.
    if (map) {                    // 9.
        traversal.renderZone({*map, animationManager.get(), translation, yawRotation, pitchRotation, placement,
                              width, height, visibleTiles},
                             camera->currentZone, *frustum);
    }
    shiftTextures(); // 10.
    if (animationManager) {
        animationManager->updateAll();
    }
    // 11. sky pass; 12. depth clear; 13. tile pass; 14. particle pass; 15. overlay
    camera->adjustTurnSpeed(framesPerSecond); // 16.
    ++frameCount;
    inFrame = 0; // 17.
}

} // namespace quarnel

namespace quarnel {

namespace {

// The camera state field and value a movement action sets while its key is held.
std::int32_t* movementField(Camera& camera, std::int32_t action, std::int32_t& value) {
    switch (action) {
    case WalkForward:
        value = Camera::Forward;
        return &camera.walkState;
    case WalkBackward:
        value = Camera::Backward;
        return &camera.walkState;
    case StrafeLeft:
        value = Camera::Left;
        return &camera.strafeState;
    case StrafeRight:
        value = Camera::Right;
        return &camera.strafeState;
    case TurnLeft:
        value = Camera::TurnLeft;
        return &camera.turnState;
    case TurnRight:
        value = Camera::TurnRight;
        return &camera.turnState;
    case PitchPlus:
        value = Camera::PitchPlus;
        return &camera.pitchState;
    case PitchMinus:
        value = Camera::PitchMinus;
        return &camera.pitchState;
    case ClimbUp:
        value = Camera::Up;
        return &camera.climbState;
    case ClimbDown:
        value = Camera::Down;
        return &camera.climbState;
    default:
        return nullptr;
    }
}

} // namespace

bool Engine::handleAction(std::int32_t action, bool pressed) {
    if (ready == 0 || inFrame == 1 || !camera) {
        return false;
    }
    std::int32_t value = 0;
    if (std::int32_t* field = movementField(*camera, action, value)) {
        if (pressed) {
            if (*field == 0) {
                *field = value;
            }
        } else if (*field == value) {
            *field = 0;
        }
        return false;
    }
    if (!pressed) {
        return false;
    }
    switch (action) {
    case SwitchStatistics:
        statisticsOn = statisticsOn != 0 ? 0 : 1;
        return true;
    case SwitchAmbient:
        map->toggleAmbient();
        clearSurfaces();
        return true;
    case SwitchDirectional:
        map->toggleDirectional();
        clearSurfaces();
        return true;
    case SwitchLightMaps:
        map->toggleLightMaps();
        clearSurfaces();
        return true;
    case BrightnessDown:
        map->brightnessDown();
        return true;
    case BrightnessUp:
        map->brightnessUp();
        return true;
    default:
        return false;
    }
}

bool Engine::mouseLook(std::int32_t dx, std::int32_t dy) {
    // Sums wrap like the 32-bit integers they are, rather than overflow.
    mouseTotalX = static_cast<std::int32_t>(static_cast<std::uint32_t>(mouseTotalX) + static_cast<std::uint32_t>(dx));
    mouseTotalY = static_cast<std::int32_t>(static_cast<std::uint32_t>(mouseTotalY) + static_cast<std::uint32_t>(dy));
    const float k = degToRad(0.5f);
    const float yaw = static_cast<float>(mouseTotalX) * k;
    const float pitch = static_cast<float>(mouseTotalY) * k;
    if (camera) {
        camera->heading.set(0.0f, 0.0f, 1.0f);
        camera->heading.rotateY(yaw);
        camera->viewDirection.set(0.0f, 0.0f, 1.0f);
        camera->viewDirection.rotateX(pitch);
        camera->viewDirection.rotateY(yaw);
    }
    return true;
}

void Engine::clearSurfaces() {}

} // namespace quarnel
