// Quarnel without a window: a level rendered into memory on a clock this program drives, along a
// camera path of its own, and the last frame written as a PNG. No SDL and no display, as a tool, a
// test or a server would use the engine.
//
//   quarnel-embed-headless [LEVEL] [OUT.png]
//
// LEVEL is a level file or a level source (.toml), the installed demo source by default. The run
// is the one `quarnel --headless --frames 200 --input path.txt LEVEL` makes with the same path as
// an input script (tests/embed/headless-path.txt), so both write the same PNG.
#include "LoadLevel.h"

#include <quarnel/Canvas3D.h>
#include <quarnel/Clock.h>
#include <quarnel/Logging.h>
#include <quarnel/VirtualTimeSource.h>

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using quarnel::Action;

// One step of the path: at the start of `frame` the action is pressed or released.
struct PathEvent {
    std::uint32_t frame;
    Action action;
    bool pressed;
};

// The overlay on; a turn to the right, a few steps, a long turn to the left, back across the yard,
// and a tilt of the view.
constexpr PathEvent pathEvents[] = {
    {1, Action::SwitchStatistics, true},  {1, Action::TurnRight, true},
    {2, Action::SwitchStatistics, false}, {30, Action::TurnRight, false},
    {30, Action::WalkForward, true},      {40, Action::WalkForward, false},
    {40, Action::TurnLeft, true},         {100, Action::TurnLeft, false},
    {100, Action::WalkBackward, true},    {125, Action::WalkBackward, false},
    {125, Action::PitchPlus, true},       {135, Action::PitchPlus, false},
};
constexpr std::uint32_t frameCount = 200;
constexpr std::uint32_t tickMs = 10;      // virtual time before each frame
constexpr std::uint32_t startTick = 1000; // the clock before the first frame

// The picture's rows (blue, green, red; `stride` bytes apart) as an 8-bit RGB PNG, as libpng
// writes it by default.
bool writePng(const std::string& path, const std::uint8_t* bgr, int width, int height, int stride) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, bgr + static_cast<std::ptrdiff_t>(y) * stride);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string levelPath = argc > 1 ? argv[1] : QUARNEL_DEMO_SOURCE;
    const std::string picturePath = argc > 2 ? argv[2] : "frame.png";

    // The log's lines come here instead of standard error: only the errors are shown.
    quarnel::Logging::instance()->setSink([](const quarnel::LogEntry& entry) {
        if (entry.level == quarnel::LogLevel::Error) {
            std::fprintf(stderr, "engine: %s\n", entry.line.c_str());
        }
    });

    // All of the engine's time from here on: before the load, which reads the clock too. Every
    // reading of the fine counter moves it on by one tick, so the overlay measures 100 frames a
    // second whatever the machine.
    quarnel::VirtualTimeSource clock(startTick);
    clock.setReadStep(std::uint64_t(tickMs) * (quarnel::VirtualTimeSource::countsPerSecond / 1000));
    quarnel::Clock::setSource(&clock);

    // A level source is compiled in memory; a level file is read as it stands.
    std::unique_ptr<quarnel::Canvas3D> canvas = example::loadLevel(levelPath);
    if (!canvas) {
        return 1;
    }
    canvas->resize(quarnel::Canvas3D::pictureWidthPixels, quarnel::Canvas3D::pictureHeightPixels);

    std::size_t next = 0;
    for (std::uint32_t frame = 1; frame <= frameCount; ++frame) {
        clock.advanceMs(tickMs);
        for (; next < std::size(pathEvents) && pathEvents[next].frame <= frame; ++next) {
            canvas->actionEvent(pathEvents[next].action, pathEvents[next].pressed);
        }
        canvas->renderFrame();
    }

    const quarnel::FrameStatistics stats = canvas->getStatistics();
    std::printf("%u frames; zone %d at (%.1f, %.1f, %.1f); %d tiles, %d triangles in the last frame\n",
                static_cast<unsigned>(stats.frames), stats.zone, static_cast<double>(stats.position[0]),
                static_cast<double>(stats.position[1]), static_cast<double>(stats.position[2]),
                stats.visibleTiles, stats.triangles);
    const bool written = writePng(picturePath, canvas->getPicture(), canvas->getPictureWidth(),
                                  canvas->getPictureHeight(), canvas->getStride());
    if (!written) {
        std::fprintf(stderr, "cannot write %s\n", picturePath.c_str());
    }
    // The facade goes before the clock it reads.
    canvas.reset();
    quarnel::Clock::setSource(nullptr);
    return written ? 0 : 1;
}
