// The C functions the page's script calls (exported from the WebAssembly module). They keep one
// web host for the life of the page; strings returned stay valid until the next call of the same
// function.
#include "host/ScriptPlayer.h"
#include "raster/SpanKernel.h"
#include "web/WebHost.h"

#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

quarnel::WebHost& host() {
    static quarnel::WebHost single;
    return single;
}

} // namespace

extern "C" {

// The level file's bytes (size of them) with the name to show in messages; script is input-script
// text to play instead of live input, or null. 1 when the level plays, 0 when not (see problems).
EMSCRIPTEN_KEEPALIVE int quarnel_load(const std::uint8_t* data, int size, const char* name,
                                      const char* script) {
    if (data == nullptr || size < 0) {
        return 0;
    }
    return host().load(data, static_cast<std::size_t>(size), name != nullptr ? name : "", script) ? 1 : 0;
}

// The error lines of the last load, '\n' after each; empty when it went well.
EMSCRIPTEN_KEEPALIVE const char* quarnel_problems() {
    return host().problems().c_str();
}

// A key by its virtual-key code, down (1) or up (0); 1 when a frame should be rendered now.
EMSCRIPTEN_KEEPALIVE int quarnel_key(int virtualKey, int pressed) {
    return host().key(virtualKey, pressed != 0) ? 1 : 0;
}

// Mouse movement in picture pixels under mouse look; 1 when a frame should be rendered now.
EMSCRIPTEN_KEEPALIVE int quarnel_mouse_move(int dx, int dy) {
    return host().mouseMove(dx, dy) ? 1 : 0;
}

// Mouse look on (1) or off (0), as a left click switches it in the window.
EMSCRIPTEN_KEEPALIVE void quarnel_set_mouse_look(int on) {
    host().setMouseLook(on != 0);
}

// The turn in degrees per picture pixel of mouse or touch movement, and inverted vertical look (1).
EMSCRIPTEN_KEEPALIVE void quarnel_set_mouse_settings(float degreesPerPixel, int invert) {
    host().setMouseSettings(degreesPerPixel, invert != 0);
}

// The picture switches that are on: 1 statistics overlay, 2 ambient, 4 directional, 8 light maps.
EMSCRIPTEN_KEEPALIVE int quarnel_switches() {
    return host().switches();
}

// The brightness step from the default (F6 darker, F7 brighter); 0 without a level.
EMSCRIPTEN_KEEPALIVE int quarnel_brightness_step() {
    return host().brightnessStep();
}

EMSCRIPTEN_KEEPALIVE int quarnel_mouse_look() {
    return host().isMouseLook() ? 1 : 0;
}

// Renders one frame (a script's next one); 0 when there is no level or the script is over.
EMSCRIPTEN_KEEPALIVE int quarnel_render_frame() {
    return host().renderFrame() ? 1 : 0;
}

// The next frame's step without its picture (a tick the display will not show); 0 as above.
EMSCRIPTEN_KEEPALIVE int quarnel_advance_frame() {
    return host().advanceFrame() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int quarnel_script_frames_left() {
    return static_cast<int>(host().scriptFramesLeft());
}

EMSCRIPTEN_KEEPALIVE int quarnel_frames_rendered() {
    return static_cast<int>(host().framesRendered());
}

// The frame buffer as the canvas takes it: quarnel_picture_height() rows of
// quarnel_picture_width() pixels of red, green, blue and 255; 0 without a level.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* quarnel_rgba_pixels() {
    return host().rgbaPixels();
}

// The picture size for the page's room: width (a multiple of 4) and height; 1 when taken, 0 when
// the engine cannot make it. It applies to the level playing and to every later load.
EMSCRIPTEN_KEEPALIVE int quarnel_set_picture_size(int width, int height) {
    return host().setPictureSize(width, height) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int quarnel_picture_width() {
    return host().pictureWidth();
}

EMSCRIPTEN_KEEPALIVE int quarnel_picture_height() {
    return host().pictureHeight();
}

// 1 while the engine's statistics overlay is on (F1), 0 otherwise.
EMSCRIPTEN_KEEPALIVE int quarnel_statistics_on() {
    return host().isStatisticsOn() ? 1 : 0;
}

// The headless mode's statistics line (JSON) for the last frame; empty without a level.
EMSCRIPTEN_KEEPALIVE const char* quarnel_stats() {
    static std::string line;
    line = host().statsLine();
    return line.c_str();
}

// The name of the span kernel the page draws with: the best this build runs, as the desktop
// program's default.
EMSCRIPTEN_KEEPALIVE const char* quarnel_span_kernel() {
    static const std::string name(quarnel::spanKernelName(quarnel::bestSpanKernel()));
    return name.c_str();
}

// The built-in benchmark path of the headless mode, as input-script text.
EMSCRIPTEN_KEEPALIVE const char* quarnel_bench_path() {
    return quarnel::ScriptPlayer::benchPath();
}

} // extern "C"
