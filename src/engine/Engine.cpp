// Construction and destruction order of the managers and the frame driver's fixed pass order.
#include "engine/Engine.h"

#include "animation/AnimationManager.h"
#include "base/Logging.h"
#include "effects/PartikelManager.h"
#include "effects/SkyBox.h"
#include "engine/Action.h"
#include "engine/Camera.h"
#include "engine/EngineIO.h"
#include "engine/SurfaceUpkeep.h"
#include "engine/TileHandOff.h"
#include "lighting/LightMapBaker.h"
#include "lighting/MaterialManager.h"
#include "lighting/SurfaceCache.h"
#include "lighting/Texture.h"
#include "raster/Renderer.h"
#include "visibility/Frustum.h"
#include "world/Map.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace quarnel {

Engine::Engine()
    : map(Map::instance()), camera(Camera::instance()), engineIO(EngineIO::instance()),
      skyBox(SkyBox::instance()), animationManager(AnimationManager::instance()),
      partikelManager(PartikelManager::instance()), surfaceCache(SurfaceCache::instance()),
      renderer(Renderer::instance()), materialManager(MaterialManager::instance()) {}

Engine::~Engine() {
    map.reset();
    engineIO.reset(); // takes the material manager with it
    materialManager = nullptr;
    frustum.reset();
    skyBox.reset();
    animationManager.reset();
    partikelManager.reset();
    surfaceCache.reset();
    renderer.reset(); // takes the text mapper with it
    camera.reset();
}

bool Engine::loadLevel(const char* path) {
    worldPlaced = false; // the new level's tiles hold world coordinates until a traversal
    return engineIO && engineIO->load(path);
}

bool Engine::loadLevel(const std::uint8_t* data, std::size_t size) {
    worldPlaced = false;
    return engineIO && engineIO->load(data, size);
}

const std::string& Engine::getLoadFailure() const {
    static const std::string none;
    return engineIO ? engineIO->getFailure() : none;
}

void Engine::setNotice(const std::string& message) {
    if (message.empty()) {
        notice.reset();
        return;
    }
    // 9-pixel glyphs from x = 10: 68 characters fit a 640-pixel row.
    constexpr std::size_t lineLength = 68;
    constexpr std::size_t maxLines = 3;
    constexpr std::int32_t glyphRows = 13;
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < message.size() && lines.size() < maxLines) {
        std::size_t length = std::min(lineLength, message.size() - at);
        if (at + length < message.size()) {
            const std::size_t space = message.rfind(' ', at + length);
            if (space != std::string::npos && space > at) {
                length = space - at + 1; // break after a blank where one is near
            }
        }
        lines.push_back(message.substr(at, length));
        at += length;
    }
    notice = std::make_unique<Text>();
    const std::int32_t bottom = (height > 0 ? height : 400) - 6;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        notice->add(bottom - glyphRows * std::int32_t(lines.size() - i), lines[i].c_str());
    }
}

void Engine::prepareLighting() {
    truncationLogged = false; // a new level
    if (map) {
        LightMapBaker::calcLightMaps(*map);
    }
}

void Engine::resize(int pictureWidth, int pictureHeight, std::uint8_t* pixels) {
    frustum = std::make_unique<Frustum>(pictureWidth, pictureHeight);
    if (renderer) {
        renderer->setViewport(pictureWidth, pictureHeight, pixels, frustum->projectionDistance);
    }
    framePixels = pixels;
    picture = nullptr; // until the next frame, the new buffer is the picture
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

void Engine::placeTiles() {
    visibleTiles.clear();
    if (map) {
        traversal.renderZone({*map, animationManager.get(), translation, yawRotation, pitchRotation,
                              placement, width, height, visibleTiles},
                             camera->currentZone, *frustum);
        worldPlaced = true;
    }
}

void Engine::placeFirstView() {
    if (worldPlaced) {
        return;
    }
    buildViewMatrices();
    placeTiles();
    placeSky();
}

void Engine::placeSky() {
    skyFaces.clear();
    const Zone* cameraZone = map ? map->findZone(camera->currentZone) : nullptr;
    skyShown = skyBox && frustum && cameraZone != nullptr && cameraZone->skyVisible;
    if (!skyShown) {
        return;
    }
    for (const auto& face : skyBox->faces) {
        if (!face) {
            continue;
        }
        face->resetWork();
        face->transformWork(yawRotation); // no translation: the sky stays centred on the eye
        face->transformWork(pitchRotation);
        if (face->classify(frustum->apex) == PlaneSide::Front || !frustum->isTileVisible(*face)) {
            continue;
        }
        skyFaces.push_back(face.get());
    }
}

void Engine::skyPass() {
    for (Tile* face : skyFaces) {
        frustum->clipTile(*face);
        TileHandOff::computeTexelCoordinates(*face);
        const Texture* texture = materialManager ? materialManager->getTexture(face->materialId) : nullptr;
        if (surfaceCache && surfaceCache->lookup(face->surfaceId, face->surfaceSlot) == nullptr) {
            SurfaceHandle handle = surfaceCache->makeSurface(texture);
            face->surfaceId = handle.id;
            face->surfaceSlot = handle.slot;
        }
        TileHandOff::buildTriangles(*face);
    }
}

void Engine::tilePass() {
    for (Tile* tile : visibleTiles) {
        frustum->clipTile(*tile);
        // An open portal gets no surface and no texel coordinates; its triangles are counted but
        // never drawn.
        if (!tile->isOpenPortal()) {
            SurfaceUpkeep::prepareSurface(*tile, map.get(), materialManager, surfaceCache.get());
            TileHandOff::computeTexelCoordinates(*tile);
        }
        TileHandOff::buildTriangles(*tile);
    }
}

void Engine::moveParticles() {
    if (!partikelManager) {
        return;
    }
    for (const auto& system : partikelManager->systems) {
        if (system && system->zone == camera->currentZone) {
            system->update(); // systems of other zones neither move nor show
        }
    }
}

void Engine::particlePass() {
    visibleParticles.clear();
    if (!partikelManager || !frustum) {
        return;
    }
    const float distance = static_cast<float>(frustum->projectionDistance);
    for (const auto& system : partikelManager->systems) {
        if (!system || system->zone != camera->currentZone) {
            continue;
        }
        system->transform(translation, yawRotation, pitchRotation);
        system->project(distance);
        for (const auto& particle : system->particles) {
            if (particle && frustum->containsPoint(particle->eyePosition)) {
                visibleParticles.push_back(particle.get());
            }
        }
    }
}

void Engine::noteTruncation() {
    truncated = traversal.tileBudgetExhausted() || (renderer && renderer->isTruncated()) ||
                (surfaceCache && surfaceCache->rebuildsDeferred());
    if (!truncated || truncationLogged) {
        return;
    }
    truncationLogged = true;
    if (Logging* log = Logging::instance()) {
        const std::int64_t levelTiles = map ? map->tileCount() : 0;
        const std::int64_t tiles = map ? PortalTraversal::tileBudget(*map) : PortalTraversal::MinTileBudget;
        log->problem("Engine::renderFrame", -1,
                     "a frame passed its work budget (" + std::to_string(tiles) + " tiles placed, " +
                         std::to_string(Renderer::triangleBudget(levelTiles)) + " triangles, " +
                         std::to_string(Renderer::PicturesPerFrame) +
                         " pictures of pixels); such frames are drawn with what fits");
    }
}

void Engine::overlayPass() {
    if (statisticsOn != 1) {
        return;
    }
    const long double seconds = timer.elapsed();
    rateSum = static_cast<float>(static_cast<long double>(rateSum) + 1.0L / seconds);
    ++rateCount;
    if (rateCount == 10) {
        framesPerSecond = rateSum * 0.1f;
        rateSum = 0.0f;
        rateCount = 0;
    }

    text.clear();
    char line[Text::lineChars];
    std::snprintf(line, sizeof line, "Frames=%.1lf, Tiles=%d, Triangles=%d, Surfaces=%d Zone=%d",
                  static_cast<double>(framesPerSecond), static_cast<int>(visibleTiles.size()),
                  renderer ? renderer->getTriangleCount() : 0, surfaceCache ? surfaceCache->liveCount() : 0,
                  static_cast<int>(camera->currentZone));
    text.add(10, line);
    const bool ambient = map && map->ambientOn;
    const bool directional = map && map->directionalOn;
    const bool lightMaps = map && map->lightMapsOn;
    std::snprintf(line, sizeof line, "%s%s%s", ambient ? "Ambient Light = ON, " : "Ambient Light = OFF, ",
                  directional ? "Directional Light = ON, " : "Directional Light = OFF, ",
                  lightMaps ? "Lightmaps = ON" : "Lightmaps = OFF");
    text.add(22, line);
    std::snprintf(line, sizeof line, "Camera x=%.1f, y=%.1f, z=%.1f - Mouse: X=%ld, Y=%ld",
                  static_cast<double>(camera->position.x), static_cast<double>(camera->position.y),
                  static_cast<double>(camera->position.z), static_cast<long>(mouseTotalX),
                  static_cast<long>(mouseTotalY));
    text.add(34, line);
    if (renderer) {
        renderer->drawTexts(text);
    }
}

void Engine::renderFrame() {
    advanceFrame();
    drawFrame();
}

void Engine::advanceFrame() {
    if (ready == 0) {
        return;
    }
    // The camera's tests read the view-space tiles that the last frame placed. Before the first
    // frame none has, so they are placed from where the camera stands, as a frame would.
    placeFirstView();
    // Movement, collision and zone change come before anything is measured or drawn; the tiles are
    // still in the last frame's view space, tilted by its pitch rotation.
    camera->update(pitchRotation);
    inFrame = 1;      // key actions wait until the frame is done
    timer.start();
    buildViewMatrices(); // the camera's view: translation, yaw and pitch
    placeTiles();        // portal traversal from the camera's zone collects the visible tiles
    placeSky();          // the sky box's faces in view, when the camera's zone shows the sky
    // The flip-books shown, then texture shifting, then every animation one step.
    surfaceUpkeep.advanceFlipBooks(materialManager, visibleTiles, skyFaces);
    SurfaceUpkeep::shiftTextures(materialManager, visibleTiles);
    if (animationManager) {
        animationManager->updateAll();
    }
    moveParticles(); // the particles of the camera's zone move
    ++frameCount;
    inFrame = 0;
}

void Engine::drawFrame() {
    if (ready == 0) {
        return;
    }
    placeFirstView(); // a host may draw a level it has just loaded, before any step
    inFrame = 1;
    if (renderer) { // the frame's work budget: triangles and pixels drawn
        const std::int64_t levelTiles = map ? map->tileCount() : 0;
        renderer->beginFrame(Renderer::triangleBudget(levelTiles), Renderer::pixelBudget(width, height));
    }
    if (skyShown) {
        skyPass(); // the sky box's faces in view, readied for drawing
    }
    if (renderer) {
        tilePass(); // each visible tile clipped and given its surface, texel coordinates and triangles
        // The sky without depth test, the depth clear, then the tiles; the colour buffer is never
        // cleared, so what neither covers keeps the last frame.
        renderer->drawSkyAndTiles(skyFaces, visibleTiles);
    }
    if (surfaceCache) {
        surfaceCache->endFrame();
    }
    particlePass(); // particle pass: project and collect the camera zone's particles, then draw them
    if (renderer) {
        renderer->drawSprites(visibleParticles);
    }
    noteTruncation();
    overlayPass();                            // statistics overlay, while it is on
    if (notice && renderer) {
        renderer->drawTexts(*notice); // the host's message, over everything
    }
    if (renderer) {
        renderer->restWorkers(); // nothing more to draw until the next frame
    }
    camera->adjustTurnSpeed(framesPerSecond); // turning speed follows the frame rate
    // The frame buffer keeps what the next frame does not draw over, so the brightness goes into a copy.
    picture = brightness.apply(framePixels, static_cast<std::size_t>(Renderer::rowBytes(width)) *
                                                static_cast<std::size_t>(height));
    if (planOn != 0 && renderer && map && camera) { // the plan over a copy of that, the texts over the plan
        picture = planOverlay.draw(*map, animationManager.get(), partikelManager.get(), *camera, *renderer,
                                   picture, width, height, statisticsOn != 0 ? &text : nullptr, notice.get());
    }
    inFrame = 0;
}

namespace {

// The camera state field and value a movement action sets while its key is held.
std::int32_t* movementField(Camera& camera, Action action, std::int32_t& value) {
    switch (action) {
    case Action::WalkForward:
        value = Camera::Forward;
        return &camera.walkState;
    case Action::WalkBackward:
        value = Camera::Backward;
        return &camera.walkState;
    case Action::StrafeLeft:
        value = Camera::Left;
        return &camera.strafeState;
    case Action::StrafeRight:
        value = Camera::Right;
        return &camera.strafeState;
    case Action::TurnLeft:
        value = Camera::TurnLeft;
        return &camera.turnState;
    case Action::TurnRight:
        value = Camera::TurnRight;
        return &camera.turnState;
    case Action::PitchPlus:
        value = Camera::PitchPlus;
        return &camera.pitchState;
    case Action::PitchMinus:
        value = Camera::PitchMinus;
        return &camera.pitchState;
    case Action::ClimbUp:
        value = Camera::Up;
        return &camera.climbState;
    case Action::ClimbDown:
        value = Camera::Down;
        return &camera.climbState;
    default:
        return nullptr;
    }
}

} // namespace

bool Engine::handleAction(Action action, bool pressed) {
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
    case Action::SwitchStatistics:
        statisticsOn = statisticsOn != 0 ? 0 : 1;
        return true;
    case Action::SwitchPlan:
        planOn = planOn != 0 ? 0 : 1;
        return true;
    case Action::SwitchAmbient:
        map->toggleAmbient();
        SurfaceUpkeep::clearSurfaces(surfaceCache.get());
        return true;
    case Action::SwitchDirectional:
        map->toggleDirectional();
        SurfaceUpkeep::clearSurfaces(surfaceCache.get());
        return true;
    case Action::SwitchLightMaps:
        map->toggleLightMaps();
        SurfaceUpkeep::clearSurfaces(surfaceCache.get());
        return true;
    case Action::BrightnessDown:
        map->brightnessDown();
        brightness.stepDown();
        return true;
    case Action::BrightnessUp:
        map->brightnessUp();
        brightness.stepUp();
        return true;
    default:
        return false;
    }
}

bool Engine::mouseLook(std::int32_t dx, std::int32_t dy) {
    // Sums wrap like the 32-bit integers they are, rather than overflow.
    mouseTotalX =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(mouseTotalX) + static_cast<std::uint32_t>(dx));
    mouseTotalY =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(mouseTotalY) + static_cast<std::uint32_t>(dy));
    // Half a degree per pixel, from the orientation the camera has now (the keys' turns and the
    // level's own heading are kept).
    const float k = degToRad(0.5f);
    if (camera) {
        camera->look(static_cast<float>(dx) * k, static_cast<float>(dy) * k);
    }
    return true;
}

} // namespace quarnel
