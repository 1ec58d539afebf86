// The window host's event loop. Repaints are requested by events and carried out when the event
// queue is empty, so a burst of mouse movements or a late tick still gives only one frame.
#include "host/WindowHost.h"

#include "base/Clock.h"
#include "engine/Action.h"
#include "engine/Canvas3D.h"
#include "engine/Engine.h"
#include "host/BakeProgressLine.h"
#include "host/ExitStatus.h"
#include "host/KeyMap.h"
#include "host/LevelLoader.h"
#include "host/PngWriter.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <utility>

namespace quarnel {

WindowHost::WindowHost(const Options& options, std::string levelPath, std::ostream& err)
    : options(options), levelPath(std::move(levelPath)), err(err) {}

WindowHost::~WindowHost() {
    closeWindow();
    canvas.reset();
}

void WindowHost::showMessage(const std::string& caption, const std::string& text) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr);
}

std::uint32_t WindowHost::onTick(std::uint32_t interval, void* host) {
    // Runs on SDL's timer thread: it only queues an event for the main thread.
    auto* self = static_cast<WindowHost*>(host);
    if (!self->tickPending.exchange(true)) {
        SDL_Event event{};
        event.type = self->tickEvent;
        if (SDL_PushEvent(&event) != 1) {
            self->tickPending = false;
        }
    }
    return interval;
}

bool WindowHost::openWindow() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        err << "quarnel: cannot open a display (" << SDL_GetError()
            << "); use --headless to render without a window\n";
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    const int width = Canvas3D::pictureWidthPixels * options.scale;
    const int height = Canvas3D::pictureHeightPixels * options.scale;
    // Hidden until the renderer is made: a GL renderer recreates a window made without GL, and
    // only the final window should ever be mapped.
    std::uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window = SDL_CreateWindow(title, windowX, windowY, width, height, flags);
    if (window == nullptr) {
        err << "quarnel: cannot open a window (" << SDL_GetError()
            << "); use --headless to render without one\n";
        return false;
    }
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer == nullptr) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer == nullptr) {
        err << "quarnel: cannot draw into the window (" << SDL_GetError() << ")\n";
        return false;
    }
    // The client area the engine sees is always 640 x 400; SDL scales it by whole numbers and
    // centres it, so pixels stay square in any window size and in fullscreen.
    SDL_RenderSetLogicalSize(renderer, Canvas3D::pictureWidthPixels, Canvas3D::pictureHeightPixels);
    SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING,
                                Canvas3D::pictureWidthPixels, Canvas3D::pictureHeightPixels);
    if (texture == nullptr) {
        err << "quarnel: cannot draw into the window (" << SDL_GetError() << ")\n";
        return false;
    }
    SDL_ShowWindow(window);
    tickEvent = SDL_RegisterEvents(1);
    if (tickEvent == static_cast<std::uint32_t>(-1)) {
        err << "quarnel: no event for the frame tick (" << SDL_GetError() << ")\n";
        return false;
    }
    SDL_StopTextInput(); // keys only: no input method in the way of W, A, S, D
    timer = SDL_AddTimer(tickMs, onTick, this);
    if (timer == 0) {
        err << "quarnel: no frame tick (" << SDL_GetError() << ")\n";
        return false;
    }
    return true;
}

void WindowHost::closeWindow() {
    if (timer != 0) {
        SDL_RemoveTimer(timer);
        timer = 0;
    }
    if (captured) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        captured = false;
    }
    if (texture != nullptr) {
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
    if (renderer != nullptr) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    if (SDL_WasInit(0) != 0) {
        SDL_Quit();
    }
}

int WindowHost::run() {
    // The light is baked before the window opens.
    if (options.watch) {
        builder = std::make_unique<LevelBuilder>(levelPath);
        canvas = LevelLoader::load(*builder, err);
    } else {
        canvas = LevelLoader::load(levelPath, err);
    }
    if (!canvas) {
        return ExitBadLevel;
    }
    std::string error;
    if (options.watch) {
        lastGood = builder->getBytes();
        watcher = std::make_unique<LevelWatcher>();
        if (!watcher->watch(builder->getInputs(), &error)) {
            err << "quarnel: --watch: " << error << "\n";
            return ExitFailure;
        }
    }
    if (!options.statsFile.empty() && !stats.open(options.statsFile, &error)) {
        err << "quarnel: cannot write the statistics " << error << "\n";
        return ExitFailure;
    }
    if (!options.recordFile.empty() && !recorder.open(options.recordFile, &error)) {
        err << "quarnel: cannot write the recording " << error << "\n";
        return ExitFailure;
    }
    if (!openWindow()) {
        return ExitFailure;
    }
    SDL_WarpMouseInWindow(window, Canvas3D::pictureWidthPixels * options.scale / 2,
                          Canvas3D::pictureHeightPixels * options.scale / 2);
    paint(); // the first repaint: sizes the facade and renders frame 1
    running = true;
    SDL_Event event;
    while (running && SDL_WaitEvent(&event) == 1) {
        handle(event);
        while (running && SDL_PollEvent(&event) == 1) {
            handle(event);
        }
        if (running && watcher && watcher->changed(settleMs)) {
            reload();
        }
        if (running && repaintRequested) {
            paint();
        }
    }
    closeWindow();
    canvas.reset();
    bool good = true;
    if (!recorder.close(&error)) {
        err << "quarnel: cannot write the recording " << error << "\n";
        good = false;
    }
    if (!stats.close(&error)) {
        err << "quarnel: cannot write the statistics " << error << "\n";
        good = false;
    }
    return good ? ExitNormal : ExitFailure;
}

void WindowHost::reload() {
    const std::uint64_t start = SDL_GetPerformanceCounter();
    const bool built = builder->build();
    std::string error;
    if (!watcher->watch(builder->getInputs(), &error)) {
        err << "quarnel: --watch: " << error << "\n";
    }
    Engine* engine = canvas->getEngine();
    if (!built) {
        LevelLoader::reportFailure(*builder, err);
        if (engine != nullptr) {
            engine->setNotice(builder->getFirstError());
        }
        dirty = true;
        repaintRequested = true;
        return;
    }
    err << builder->getMessages(); // warnings
    std::string failure;
    {
        const BakeProgressLine progress;
        if (!canvas->reloadLevel(builder->getBytes().data(), builder->getBytes().size())) {
            failure = "Level could not be loaded: " + levelPath;
            canvas->reloadLevel(lastGood.data(), lastGood.size()); // loaded once, so it loads again
        } else {
            lastGood = builder->getBytes();
        }
    }
    if (!failure.empty()) {
        err << failure << "\n";
        if (canvas->getEngine() != nullptr) {
            canvas->getEngine()->setNotice(failure);
        }
    }
    dirty = true;
    paint();
    const double ms = static_cast<double>(SDL_GetPerformanceCounter() - start) * 1000.0 /
                      static_cast<double>(SDL_GetPerformanceFrequency());
    char line[64];
    std::snprintf(line, sizeof line, "%.0f ms", ms);
    err << "quarnel: " << (failure.empty() ? "reloaded " : "kept the last good level of ") << levelPath
        << " in " << line << "\n";
    err.flush();
}

void WindowHost::handle(const SDL_Event& event) {
    if (event.type == tickEvent) {
        tickPending = false;
        dirty = true;
        repaintRequested = true;
        return;
    }
    switch (event.type) {
    case SDL_QUIT:
        running = false;
        break;
    case SDL_KEYDOWN:
        handleKey(event.key, true);
        break;
    case SDL_KEYUP:
        handleKey(event.key, false);
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT) {
            setMouseLook(!captured);
            recorder.click();
            repaintRequested = true; // presents the existing frame; a click renders nothing
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT) {
            repaintRequested = true;
        }
        break;
    case SDL_MOUSEMOTION:
        if (captured && (event.motion.xrel != 0 || event.motion.yrel != 0)) {
            recorder.mouse(event.motion.xrel, event.motion.yrel);
            if (canvas->mouseMove(event.motion.xrel, event.motion.yrel)) {
                dirty = true;
                repaintRequested = true;
            }
        }
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (captured) {
                // The player has left the window: give the mouse back, as a click would.
                setMouseLook(false);
                recorder.click();
            }
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            repaintRequested = true;
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

void WindowHost::handleKey(const SDL_KeyboardEvent& key, bool pressed) {
    const int virtualKey = KeyMap::virtualKey(key.keysym.scancode);
    if (virtualKey == KeyMap::escape) {
        if (pressed) {
            running = false;
        }
        return;
    }
    if (virtualKey == 0x0D && (key.keysym.mod & KMOD_ALT) != 0) {
        if (pressed && key.repeat == 0) {
            toggleFullscreen();
        }
        return;
    }
    if (virtualKey == 0) {
        return;
    }
    if (virtualKey == Key::F12 && pressed && key.repeat == 0) {
        saveScreenshot(); // and F12 still goes on to the engine, where it does nothing
    }
    recorder.key(virtualKey, pressed);
    if (canvas->keyEvent(virtualKey, pressed)) {
        dirty = true;
        repaintRequested = true;
    }
}

void WindowHost::paint() {
    repaintRequested = false;
    if (!sized) {
        sized = true;
        int width = 0;
        int height = 0;
        SDL_RenderGetLogicalSize(renderer, &width, &height);
        canvas->resize(width, height);
    }
    if (dirty) {
        dirty = false;
        canvas->renderFrame();
        ++framesRendered;
        recorder.frameRendered(framesRendered);
        stats.write(framesRendered, Clock::tickCount(), *canvas);
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_Rect client{0, 0, canvas->getClientWidth(), canvas->getClientHeight()};
    SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
    SDL_RenderFillRect(renderer, &client);
    const int x = canvas->getOffsetX();
    const int y = canvas->getOffsetY();
    const int w = Canvas3D::pictureWidthPixels;
    const int h = Canvas3D::pictureHeightPixels;
    if (canvas->getPixels() != nullptr) {
        SDL_UpdateTexture(texture, nullptr, canvas->getPicture(), Canvas3D::stride);
        SDL_Rect picture{x, y, w, h};
        SDL_RenderCopy(renderer, texture, nullptr, &picture);
    }
    // The one-pixel outline: over the picture's top row and left column, just outside its right
    // and bottom edges (where the client area usually ends).
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    const SDL_Rect outline[4] = {{x, y, w, 1}, {x + w, y, 1, h + 1}, {x, y + h, w + 1, 1}, {x, y, 1, h}};
    SDL_RenderFillRects(renderer, outline, 4);
    SDL_RenderPresent(renderer);
}

void WindowHost::setMouseLook(bool on) {
    canvas->setMouseLook(on);
    captured = on;
    if (on) {
        SDL_WarpMouseInWindow(window, Canvas3D::pictureWidthPixels * options.scale / 2,
                              Canvas3D::pictureHeightPixels * options.scale / 2);
    }
    // Relative mode hides the cursor, keeps it in the window and reports movement as deltas.
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}

void WindowHost::toggleFullscreen() {
    const bool isFull = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, isFull ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    repaintRequested = true;
}

void WindowHost::saveScreenshot() {
    if (canvas->getPixels() == nullptr) {
        return;
    }
    std::string path;
    std::FILE* file = screenshots.createNext(path);
    if (file == nullptr) {
        err << "quarnel: cannot make a screenshot file in the working folder\n";
        return;
    }
    std::string error;
    const bool written = PngWriter::write(file, canvas->getPicture(), Canvas3D::pictureWidthPixels,
                                          Canvas3D::pictureHeightPixels, Canvas3D::stride, &error);
    std::fclose(file);
    if (written) {
        err << "quarnel: screenshot " << path << "\n";
    } else {
        err << "quarnel: screenshot " << path << " failed: " << error << "\n";
    }
}

} // namespace quarnel
