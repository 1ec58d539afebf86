// Loading goes through a file in the page's in-memory file system, so the engine reads the level
// exactly as it reads it from disk in the desktop program.
#include "web/WebHost.h"

#include "base/Clock.h"
#include "effects/Random.h"
#include "engine/Canvas3D.h"
#include "engine/Engine.h"
#include "host/InputScript.h"
#include "host/ScriptPlayer.h"
#include "host/StatsWriter.h"
#include "lighting/LightMapBaker.h"
#include "world/Map.h"

#include <cstdio>
#include <vector>

namespace quarnel {

namespace {

constexpr const char* levelFile = "/Map.dat";
constexpr std::uint32_t tickMs = 10; // the window's frame tick and the headless default

// Writes the level's bytes where the engine will read them; false when the file cannot be made.
bool writeLevel(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(levelFile, "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

} // namespace

WebHost::WebHost() : chosenWidth(Canvas3D::pictureWidthPixels), chosenHeight(Canvas3D::pictureHeightPixels) {
    Clock::setSource(&pageClock);
    log.install();
    // A page has one thread: the bake runs on it (the result is the same for any thread count).
    LightMapBaker::setThreadCount(1);
}

WebHost::~WebHost() {
    endLevel();
    Clock::setSource(nullptr);
}

void WebHost::endLevel() {
    canvas.reset(); // the facade takes the engine and every manager with it
    player.reset(); // the page's clock is back
    scriptLength = 0;
    frames = 0;
}

bool WebHost::load(const std::uint8_t* data, std::size_t size, const std::string& name, const char* script) {
    endLevel();
    log.clear();
    if (script != nullptr) {
        InputScript parsed;
        std::vector<std::string> errors;
        if (!parsed.parse(std::string(script), errors)) {
            for (const std::string& error : errors) {
                log.add("quarnel: input script: " + error);
            }
            return false;
        }
        if (parsed.length() == 0) {
            log.add("quarnel: input script: it has no events and no end line");
            return false;
        }
        scriptLength = parsed.length();
        player = std::make_unique<ScriptPlayer>(parsed, tickMs);
    }
    // Each level starts as in a fresh process of the desktop program: particles draw the
    // generator's sequence from its first value.
    Random::reset();
    if (!writeLevel(data, size)) {
        log.add("quarnel: no room for the level in the page's memory: " + name);
        endLevel();
        return false;
    }
    canvas.reset(Canvas3D::instance());
    if (!canvas || !canvas->loadLevel(levelFile)) {
        std::remove(levelFile);
        // The verdict in the desktop program's words: what is wrong and where, when the engine knows.
        const std::string reason =
            canvas && canvas->getEngine() != nullptr ? canvas->getEngine()->getLoadFailure() : std::string();
        log.add("Level could not be loaded: " + name + (reason.empty() ? "" : ": " + reason));
        endLevel();
        return false;
    }
    std::remove(levelFile); // read in one pass; the engine keeps nothing open
    // The client area is the picture itself, as in the headless mode.
    canvas->setPictureSize(chosenWidth, chosenHeight);
    canvas->resize(chosenWidth, chosenHeight);
    return true;
}

bool WebHost::setPictureSize(int width, int height) {
    if (!Canvas3D::isPictureSize(width, height)) {
        return false;
    }
    chosenWidth = width;
    chosenHeight = height;
    if (canvas && (canvas->getPictureWidth() != width || canvas->getPictureHeight() != height)) {
        canvas->setPictureSize(width, height);
        canvas->resize(width, height);
    }
    return true;
}

bool WebHost::isStatisticsOn() const {
    return canvas && canvas->getEngine() != nullptr && canvas->getEngine()->isStatisticsOn();
}

bool WebHost::key(int virtualKey, bool pressed) {
    return canvas && !player && canvas->keyEvent(virtualKey, pressed);
}

bool WebHost::mouseMove(int dx, int dy) {
    if (!canvas || player || !canvas->isMouseLook()) {
        return false;
    }
    int unitsX = 0;
    int unitsY = 0;
    mouseScale.scale(dx, dy, unitsX, unitsY);
    return (unitsX != 0 || unitsY != 0) && canvas->mouseMove(unitsX, unitsY);
}

void WebHost::setMouseSettings(float degreesPerPixel, bool invert) {
    mouseScale = MouseScale(degreesPerPixel, invert);
}

int WebHost::switches() const {
    const Engine* engine = canvas ? canvas->getEngine() : nullptr;
    const Map* map = engine != nullptr ? engine->getMap() : nullptr;
    if (map == nullptr) {
        return 0;
    }
    return (engine->isStatisticsOn() ? 1 : 0) | (map->ambientOn ? 2 : 0) | (map->directionalOn ? 4 : 0) |
           (map->lightMapsOn ? 8 : 0);
}

int WebHost::brightnessStep() const {
    const Engine* engine = canvas ? canvas->getEngine() : nullptr;
    return engine != nullptr ? engine->getBrightnessStep() : 0;
}

void WebHost::setMouseLook(bool on) {
    if (canvas && !player) {
        canvas->setMouseLook(on);
    }
}

bool WebHost::isMouseLook() const {
    return canvas && canvas->isMouseLook();
}

bool WebHost::renderFrame() {
    if (!beginFrame()) {
        return false;
    }
    canvas->renderFrame();
    return true;
}

bool WebHost::advanceFrame() {
    if (!beginFrame()) {
        return false;
    }
    canvas->advanceFrame();
    return true;
}

bool WebHost::beginFrame() {
    if (!canvas) {
        return false;
    }
    if (player) {
        if (player->frame() >= scriptLength) {
            return false;
        }
        player->beginFrame(*canvas);
    }
    ++frames;
    return true;
}

std::uint32_t WebHost::scriptFramesLeft() const {
    return player ? scriptLength - player->frame() : 0;
}

const std::uint8_t* WebHost::pixels() const {
    return canvas ? canvas->getPicture() : nullptr;
}

const std::uint8_t* WebHost::rgbaPixels() {
    const std::uint8_t* picture = pixels();
    if (picture == nullptr) {
        return nullptr;
    }
    const std::size_t width = static_cast<std::size_t>(canvas->getPictureWidth());
    const std::size_t height = static_cast<std::size_t>(canvas->getPictureHeight());
    const std::size_t rowBytes = static_cast<std::size_t>(canvas->getStride());
    rgba.resize(width * height * 4);
    std::uint8_t* to = rgba.data();
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* from = picture + y * rowBytes;
        for (std::size_t x = 0; x < width; ++x, from += 3, to += 4) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = 255;
        }
    }
    return rgba.data();
}

std::string WebHost::statsLine() const {
    return canvas ? StatsWriter::line(frames, Clock::tickCount(), *canvas) : std::string();
}

} // namespace quarnel
