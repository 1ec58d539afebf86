// Choosing SDL's video driver and asking the display what it offers: the window host starts its
// video here, so that SDL never falls back to a driver that shows no window to anybody.
#pragma once

#include <ostream>
#include <string>

struct SDL_Window;

namespace quarnel {

class VideoDriver {
public:
    // Starts SDL's timer, game controllers and video, refusing a driver that shows nothing unless the user chose it
    // (SDL_VIDEODRIVER). Reports to err and returns false when no display can be opened.
    static bool start(std::ostream& err);

    // Start-up errors: a modal box with an OK button, when a display can be reached at all.
    // Returns once OK is pressed, or at once with false and SDL's reason when no box can be shown.
    static bool showMessage(const std::string& caption, const std::string& text, std::string* error);

    // Video drivers SDL may fall back to that show no window to anybody.
    static bool showsNothing(const std::string& driver);
    // Whether a Wayland compositor could be reached from this environment at all.
    static bool waylandReachable();
    // Whether a window manager runs on the window's display (it then owns fullscreen).
    static bool windowManager(SDL_Window* window);
};

} // namespace quarnel
