// The facade the hosts talk to: owns the engine and the frame buffer (a 40-byte bitmap header
// followed by the picture's BGR pixels, top row first; 640 x 400 unless a host asks for another
// size), knows where the picture sits in the host's client area and whether mouse look is on.
#pragma once

#include "base/SingleInstance.h"
#include "engine/Action.h"
#include "engine/FrameStatistics.h"

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quarnel {

class Engine;

class Canvas3D : public SingleInstance<Canvas3D> {
public:
    // The picture size unless a host chooses another with setPictureSize.
    static constexpr int pictureWidthPixels = 640;
    static constexpr int pictureHeightPixels = 400;
    // Bounds of either side of a chosen picture size.
    static constexpr int minPictureSide = 16;
    static constexpr int maxPictureSide = 4096;
    static constexpr int headerSize = 40;
    // Bytes per pixel row of a picture `width` pixels wide: 3 x width + 3 rounded down to a
    // multiple of 4.
    static constexpr int strideFor(int width) { return (3 * width + 3) / 4 * 4; }
    // The stride of the 640 x 400 picture, which Canvas3D.cpp checks is the row the renderer writes.
    static constexpr int stride = (3 * pictureWidthPixels + 3) / 4 * 4;
    static constexpr std::size_t frameBufferSize = std::size_t(pictureHeightPixels) * stride + headerSize;

    // Options and setPictureSize: whether a picture of width x height can be made. Both sides lie
    // in minPictureSide .. maxPictureSide and the width is a multiple of 4, so that the rows the
    // renderer packs (Renderer::rowBytes) are exactly the 4-byte aligned rows of the stride.
    static bool isPictureSize(int width, int height);

    virtual ~Canvas3D();
    Canvas3D(const Canvas3D&) = delete;
    Canvas3D& operator=(const Canvas3D&) = delete;

    // Hosts call this once at start-up: loads the level, then bakes its lighting.
    bool loadLevel(const char* path);
    // The same from a level's bytes in memory (a level source the host compiled).
    bool loadLevel(const std::uint8_t* data, std::size_t size);
    // Hosts, before resize: the picture size the next resize builds. False (and nothing changes)
    // when isPictureSize refuses it.
    bool setPictureSize(int width, int height);
    // The camera zone of reloadLevel: the id the camera had (sameZone), the zone its position lies
    // in (zoneByPosition), or any other value: that zone id.
    static constexpr std::int32_t sameZone = INT32_MIN;
    static constexpr std::int32_t zoneByPosition = INT32_MIN + 1;
    // Hosts, to show a changed level in place of the current one: the old engine goes with every
    // manager and all of the old level, a new one loads and bakes the bytes and draws into the same
    // frame buffer. The camera stays where it was, in the zone `cameraZone` names (the same id by
    // default; zoneByPosition: the zone its position lies in) when the new level has
    // it, else in the zone its position lies in; with neither, the level's camera is used. The
    // switches, brightness and overlay stay as they were. False when the bytes cannot be loaded:
    // the facade then holds that failed load, and the host reloads the last good level.
    bool reloadLevel(const std::uint8_t* data, std::size_t size, std::int32_t cameraZone = sameZone);
    // Hosts, when there is no good level to show: the engine and all of its level go, and a new
    // engine without a level draws into the same frame buffer (nothing but the host's notice).
    void clearLevel();
    // Hosts call this once with the client area size before the first frame: builds the frame
    // buffer, and the engine's frustum and renderer, for the chosen picture size.
    void resize(int newClientWidth, int newClientHeight);
    // One frame: advanceFrame, then drawFrame.
    void renderFrame();
    // The world's step of one frame, drawing nothing (Engine::advanceFrame).
    void advanceFrame();
    // The picture of the world as it stands now (Engine::drawFrame); drawing it again gives the
    // same picture.
    void drawFrame();
    // Hosts, for every key-down (pressed, also auto-repeats) and key-up: maps the virtual-key code
    // to an action and hands it to the engine; true when the picture should be redrawn now. A held
    // key keeps the action its press started, so its repeats and its release act on that one even
    // when mouse look was switched in between (A and D turn or strafe by the state at the press).
    bool keyEvent(int virtualKey, bool pressed);
    // The action a key means now (A and D depend on mouse look).
    Action actionFor(int virtualKey) const;
    // Programs that drive the engine without keys: presses or releases an action as a key would
    // once looked up (a movement holds until its release, a switch acts on the press); true when
    // the picture should be redrawn now. Refused before resize and during a frame.
    bool actionEvent(Action action, bool pressed);
    // Hosts, for mouse movement while mouse look is on.
    bool mouseMove(int dx, int dy);
    void setMouseLook(bool on) { mouseLook = on ? 1 : 0; }
    bool isMouseLook() const { return mouseLook != 0; }

    // What the last frame did and where the camera is now; all zero without an engine.
    FrameStatistics getStatistics() const;

    Engine* getEngine() const { return engine.get(); }
    int getClientWidth() const { return clientWidth; }
    int getClientHeight() const { return clientHeight; }
    int getPictureWidth() const { return pictureWidth; }
    int getPictureHeight() const { return pictureHeight; }
    int getOffsetX() const { return offsetX; }
    int getOffsetY() const { return offsetY; }
    // Bytes from one row of the frame buffer to the next; 0 before resize.
    int getStride() const { return pixels != nullptr ? strideFor(pictureWidth) : 0; }
    // The whole frame buffer including its header; empty before resize.
    const std::vector<std::uint8_t>& getBitmap() const { return bitmap; }
    // First pixel byte, or nullptr before resize.
    std::uint8_t* getPixels() const { return pixels; }
    // Hosts, to show and save a frame: the picture at the user's brightness, laid out as the
    // frame buffer's pixels (the pixels themselves at the default); nullptr before resize.
    const std::uint8_t* getPicture() const;

private:
    friend class SingleInstance<Canvas3D>;
    Canvas3D();

    std::unique_ptr<Engine> engine;
    std::int32_t clientWidth = 0;
    std::int32_t clientHeight = 0;
    std::int32_t pictureHeight = 0;
    std::int32_t pictureWidth = 0;
    std::int32_t chosenWidth = pictureWidthPixels; // the size the next resize builds
    std::int32_t chosenHeight = pictureHeightPixels;
    std::uint8_t mouseLook = 0; // decides whether A and D strafe or turn
    // The action each held key's press started, by virtual-key code; None while the key is up.
    std::array<Action, 256> heldActions{};
    std::int32_t offsetX = 0;   // top-left of the picture in the client area; negative when it is smaller
    std::int32_t offsetY = 0;
    std::vector<std::uint8_t> bitmap; // header + rows
    std::uint8_t* pixels = nullptr;   // bitmap.data() + headerSize
};

} // namespace quarnel
