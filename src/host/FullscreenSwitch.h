// Fullscreen and back for the one window: through the window manager where one runs, otherwise by
// giving the window the screen's place and size itself (nobody else would act on the request).
#pragma once

#include <SDL2/SDL_rect.h>

struct SDL_Window;

namespace quarnel {

class FullscreenSwitch {
public:
    virtual ~FullscreenSwitch() = default;

    // Goes fullscreen or back to the window's place and size before (or to `first`, the window's
    // opening place and size, when it never was fullscreen).
    void set(SDL_Window* window, bool on, const SDL_Rect& first);
    bool isOn() const { return on; }

private:
    bool on = false;
    SDL_Rect windowed{0, 0, 0, 0}; // place and size to go back to; w 0: not yet left
};

} // namespace quarnel
