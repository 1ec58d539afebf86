// Quarnel in a window of this program's own: SDL opens the window and shows each frame, the engine
// draws it. The camera follows a path set here in code (walk, turn, look about, over and over)
// through the facade's actions; the engine's statistics overlay is on, and the program prints
// where the camera is once a second. Escape or closing the window ends it.
//
//   quarnel-embed-window [LEVEL] [--frames N]
//
// LEVEL is a level file or a level source (.toml), the installed demo level by default; with
// --frames the program ends by itself after N frames.
#include "LoadLevel.h"

#include <quarnel/Canvas3D.h>
#include <quarnel/Logging.h>

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using quarnel::Action;

// One leg of the path: the action held for so many frames.
struct Leg {
    Action action;
    int frames;
};

// Round the yard: each leg is about undone by a later one (walls and the frame rate make it not
// quite exact), so the camera stays in the courtyard.
constexpr Leg path[] = {
    {Action::TurnRight, 29},   {Action::WalkForward, 10}, {Action::TurnLeft, 60},  {Action::WalkBackward, 25},
    {Action::PitchPlus, 10},   {Action::PitchMinus, 20},  {Action::PitchPlus, 10}, {Action::StrafeLeft, 15},
    {Action::StrafeRight, 15}, {Action::WalkForward, 25}, {Action::TurnRight, 60}, {Action::WalkBackward, 10},
    {Action::TurnLeft, 29},
};
constexpr std::uint32_t tickMs = 10; // one frame every 10 ms, as the engine's own window

// Presses and releases the path's actions, one frame at a time, round and round.
class PathDriver {
public:
    void step(quarnel::Canvas3D& canvas) {
        if (held == 0) {
            canvas.actionEvent(path[leg].action, true);
        }
        if (++held == path[leg].frames) {
            canvas.actionEvent(path[leg].action, false);
            held = 0;
            leg = (leg + 1) % std::size(path);
        }
    }

private:
    std::size_t leg = 0;
    int held = 0; // frames of the current leg so far
};

} // namespace

int main(int argc, char** argv) {
    std::string levelPath = QUARNEL_DEMO_LEVEL;
    long frameLimit = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frameLimit = std::strtol(argv[++i], nullptr, 10);
        } else {
            levelPath = argv[i];
        }
    }

    quarnel::Logging::instance()->setSink(
        [](const quarnel::LogEntry& entry) { std::printf("engine: %s\n", entry.line.c_str()); });

    // The engine reads the real clock unless a program installs another source: nothing to do here.
    // A level source is compiled in memory; a level file is read as it stands.
    std::unique_ptr<quarnel::Canvas3D> canvas = example::loadLevel(levelPath);
    if (!canvas) {
        return 1;
    }

    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    const int width = quarnel::Canvas3D::pictureWidthPixels;
    const int height = quarnel::Canvas3D::pictureHeightPixels;
    SDL_Window* window = SDL_CreateWindow("Quarnel embedded", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          width, height, 0);
    SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    // The frame buffer's rows are blue, green, red, top row first.
    SDL_Texture* texture = renderer != nullptr ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_BGR24,
                                                                   SDL_TEXTUREACCESS_STREAMING, width, height)
                                               : nullptr;
    if (texture == nullptr) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    canvas->resize(width, height); // the client area is the picture
    canvas->actionEvent(Action::SwitchStatistics, true);
    canvas->actionEvent(Action::SwitchStatistics, false);

    PathDriver driver;
    bool running = true;
    long frames = 0;
    std::uint32_t nextFrame = SDL_GetTicks();
    while (running) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT ||
                (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)) {
                running = false;
            }
        }
        const std::uint32_t now = SDL_GetTicks();
        if (static_cast<std::int32_t>(now - nextFrame) < 0) {
            SDL_Delay(1);
            continue;
        }
        nextFrame += tickMs;
        if (static_cast<std::int32_t>(now - nextFrame) > 100) {
            nextFrame = now; // after a long stall, no burst of frames to catch up
        }
        driver.step(*canvas);
        canvas->renderFrame();
        SDL_UpdateTexture(texture, nullptr, canvas->getPicture(), canvas->getStride());
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        ++frames;
        if (frames % 100 == 0) {
            const quarnel::FrameStatistics stats = canvas->getStatistics();
            std::printf("frame %ld: zone %d at (%.0f, %.0f, %.0f), %d tiles\n", frames, stats.zone,
                        static_cast<double>(stats.position[0]), static_cast<double>(stats.position[1]),
                        static_cast<double>(stats.position[2]), stats.visibleTiles);
        }
        if (frameLimit > 0 && frames >= frameLimit) {
            running = false;
        }
    }

    canvas.reset(); // the engine goes before the window
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
