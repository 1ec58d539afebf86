// The one SDL window with its renderer and presenter: opened hidden, given the renderer the
// machine presents cheapest with, shown once final; the picture scaled by whole numbers and
// centred, fullscreen or not.
#pragma once

#include "host/FramePresenter.h"
#include "host/FullscreenSwitch.h"

#include <ostream>
#include <string>

struct SDL_Window;
struct SDL_Renderer;

namespace quarnel {

class Canvas3D;

class GameWindow {
public:
    static constexpr int windowX = 100; // where the window opens on the desktop
    static constexpr int windowY = 100;

    GameWindow() = default;
    // Closes the window if it is open.
    virtual ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Opens the window for a picture of width x height zoomed by scale, presenting at the display's
    // refresh when vsync. False after telling err why not.
    bool open(const std::string& title, int width, int height, int scale, bool vsync, bool fullscreen,
              std::ostream& err);
    void close();
    // The client area the engine draws for: the picture's size.
    void clientSize(int& width, int& height) const;
    // Puts the mouse pointer at the middle of the window.
    void centrePointer();
    void present(const Canvas3D& canvas) { presenter.present(canvas); }
    void setFullscreen(bool on);
    // The refresh rate of the display the window is on, in Hz; 0 when it does not say (Xvfb).
    int refreshHz() const;
    bool isFullscreen() const { return fullscreen.isOn(); }

private:
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    FramePresenter presenter;
    FullscreenSwitch fullscreen;
    int openWidth = 0; // the window's size at opening, to go back to from fullscreen
    int openHeight = 0;
};

} // namespace quarnel
