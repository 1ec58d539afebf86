#include "host/FullscreenSwitch.h"

#include "host/VideoDriver.h"

#include <SDL2/SDL.h>

namespace quarnel {

void FullscreenSwitch::set(SDL_Window* window, bool wanted, const SDL_Rect& first) {
    on = wanted;
    if (VideoDriver::windowManager(window)) {
        SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        return;
    }
    // Nobody would act on a fullscreen request (SDL would still take the screen's size for the
    // window's, and draw the picture cropped): the window is given the screen's place and size
    // itself, which the X server grants at once, and SDL learns the size the window really has.
    SDL_Rect screen = first;
    if (on) {
        SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
        SDL_GetWindowSize(window, &windowed.w, &windowed.h);
        SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &screen);
    } else if (windowed.w > 0) {
        screen = windowed;
    }
    SDL_SetWindowBordered(window, on ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowPosition(window, screen.x, screen.y);
    SDL_SetWindowSize(window, screen.w, screen.h);
}

} // namespace quarnel
