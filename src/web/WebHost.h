// The engine's host in a web page: the page's script hands it the level's bytes, the keys and
// mouse movements, and asks it for frames, their pixels and the statistics line. It plays the
// part of the window (and, for scripted runs, of the headless mode) with the browser's clock.
#pragma once

#include "host/MouseScale.h"
#include "web/PageLog.h"
#include "web/PerformanceTimeSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quarnel {

class Canvas3D;
class ScriptPlayer;

class WebHost {
public:
    // The page's clock becomes the engine's and the page's log its sink.
    WebHost();
    virtual ~WebHost();
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    // The page, for a level file it fetched, was given or had dropped on it: replaces the level
    // being played. With a script (input-script text), the level plays that script on the
    // headless mode's virtual clock, frame by frame, instead of taking the page's input. False
    // when the script is bad or the level cannot be loaded; problems() then says why.
    bool load(const std::uint8_t* data, std::size_t size, const std::string& name, const char* script);
    // Error lines of the last load, in the engine's words, one per line; empty when all went well.
    const std::string& problems() const { return log.problems(); }

    // The page's input, as the window delivers it; true when a frame should be rendered now.
    // Ignored while no level plays or a script plays.
    bool key(int virtualKey, bool pressed);
    bool mouseMove(int dx, int dy);
    void setMouseLook(bool on);
    bool isMouseLook() const;
    // The visitor's mouse and touch look: the turn per picture pixel in degrees and whether moving
    // up looks down, applied to mouseMove's pixels as the window applies them.
    void setMouseSettings(float degreesPerPixel, bool invert);
    // The engine's picture switches (1 overlay, 2 ambient, 4 directional, 8 light maps, set when
    // on) and its brightness step; 0 without a level.
    int switches() const;
    int brightnessStep() const;

    // The picture size the page fits to its room (640 x 400 unless the room is smaller): kept for
    // the next load, and applied at once to the level playing. False (nothing changes) when the
    // engine cannot make a picture of that size.
    bool setPictureSize(int width, int height);
    int pictureWidth() const { return chosenWidth; }
    int pictureHeight() const { return chosenHeight; }
    // Whether the engine's statistics overlay is on (F1).
    bool isStatisticsOn() const;

    // One frame; with a script, its next frame (false once the script is over). False without a level.
    bool renderFrame();
    // The same frame's step of the world without its picture, for a tick no refresh will show; the
    // next renderFrame draws the world as the steps have left it.
    bool advanceFrame();
    // Frames the script has left to play (0 without a script).
    std::uint32_t scriptFramesLeft() const;
    // Frames rendered since the level was loaded.
    std::uint32_t framesRendered() const { return frames; }

    // The frame buffer's first pixel (rows of stride() bytes, blue, green, red), or
    // nullptr without a level.
    const std::uint8_t* pixels() const;
    // The last frame as the canvas takes it: rows of pictureWidth() pixels of red, green, blue and
    // 255, no gap between rows; nullptr without a level. Valid until the next call.
    const std::uint8_t* rgbaPixels();
    // The headless mode's --stats line for the last frame (empty without a level).
    std::string statsLine() const;

private:
    void endLevel();
    // A frame's start: the script's input for it; false without a level or past the script's end.
    bool beginFrame();

    PerformanceTimeSource pageClock;
    PageLog log;
    std::unique_ptr<ScriptPlayer> player; // only during a scripted run
    std::uint32_t scriptLength = 0;
    std::unique_ptr<Canvas3D> canvas;
    std::uint32_t frames = 0;
    std::vector<std::uint8_t> rgba; // rgbaPixels()'s picture, its storage kept from frame to frame
    MouseScale mouseScale{MouseScale::engineDegrees, false};
    int chosenWidth;  // the picture size of the next load and of the level playing
    int chosenHeight;
};

} // namespace quarnel
