#include "host/GameWindow.h"

#include "host/RendererChoice.h"

#include <SDL2/SDL.h>

namespace quarnel {

GameWindow::~GameWindow() {
    close();
}

bool GameWindow::open(const std::string& title, int width, int height, int scale, bool vsync, bool fullscreenAtStart,
                      std::ostream& err) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    openWidth = width * scale;
    openHeight = height * scale;
    const RendererChoice choice;
    // Hidden until the renderer is made: a GL renderer recreates a window made without GL, and
    // only the final window should ever be mapped.
    window = SDL_CreateWindow(title.c_str(), windowX, windowY, openWidth, openHeight,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        err << "quarnel: cannot open a window (" << SDL_GetError() << "); use --headless to render without one\n";
        return false;
    }
    std::string presenting;
    renderer = choice.create(window, vsync, presenting);
    if (renderer == nullptr) {
        err << "quarnel: cannot draw into the window (" << SDL_GetError() << ")\n";
        return false;
    }
    err << "quarnel: " << presenting << "\n";
    // The client area the engine sees is always the picture (640 x 400 or the --size); SDL scales
    // it by whole numbers and centres it, so pixels stay square in any window size and in fullscreen.
    SDL_RenderSetLogicalSize(renderer, width, height);
    SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
    if (!presenter.create(renderer, width, height)) {
        err << "quarnel: cannot draw into the window (" << SDL_GetError() << ")\n";
        return false;
    }
    if (fullscreenAtStart) {
        setFullscreen(true);
    }
    SDL_ShowWindow(window);
    SDL_StopTextInput(); // keys only: no input method in the way of W, A, S, D
    return true;
}

void GameWindow::close() {
    presenter.destroy();
    if (renderer != nullptr) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
}

void GameWindow::clientSize(int& width, int& height) const {
    SDL_RenderGetLogicalSize(renderer, &width, &height);
}

void GameWindow::centrePointer() {
    SDL_WarpMouseInWindow(window, openWidth / 2, openHeight / 2);
}

int GameWindow::refreshHz() const {
    SDL_DisplayMode mode{};
    const int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : -1;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) {
        return 0;
    }
    return mode.refresh_rate;
}

void GameWindow::setFullscreen(bool on) {
    fullscreen.set(window, on, SDL_Rect{windowX, windowY, openWidth, openHeight});
}

} // namespace quarnel
