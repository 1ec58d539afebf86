// Xlib is used once, through SDL's window information, to ask whether an X window manager runs.
#include "host/VideoDriver.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <X11/Xproto.h>

namespace quarnel {

namespace {

XErrorHandler xlibHandler = nullptr; // Xlib's own, which ends the program

// SDL wakes its waiting event loop by an event sent to the window through a second connection,
// even from the loop's own thread; the X server may take the window's destruction on the first
// connection before that event, and Xlib's own handler would end the program for the refused
// event when SDL closes the connection. Every other error goes to Xlib's handler as before.
int onXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) {
        return 0;
    }
    return xlibHandler != nullptr ? xlibHandler(display, error) : 0;
}

} // namespace

bool VideoDriver::start(std::ostream& err) {
    // SIGINT, SIGTERM and SIGHUP are the host's own (StopSignals), not SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Before SDL's video starts: SDL puts back the handler it found when it closes its connections.
    XErrorHandler before = XSetErrorHandler(onXError);
    if (before != onXError) {
        xlibHandler = before;
    }
    if (SDL_Init(SDL_INIT_TIMER) != 0) {
        err << "quarnel: cannot start SDL (" << SDL_GetError() << ")\n";
        return false;
    }
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER); // without it the window has the keyboard and mouse alone
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    if (requested != nullptr && *requested != '\0') {
        // The user's choice, whatever it shows.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            return true;
        }
        err << "quarnel: cannot open a display (" << SDL_GetError()
            << "); use --headless to render without a window\n";
        return false;
    }
    // SDL's own order, without the drivers that show nothing (SDL would fall back to one when no
    // display exists) and without Wayland when no compositor can be reached (its probe only
    // prints a complaint).
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string driver = SDL_GetVideoDriver(i) != nullptr ? SDL_GetVideoDriver(i) : "";
        if (showsNothing(driver) || (driver == "wayland" && !waylandReachable())) {
            continue;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            return true;
        }
    }
    err << "quarnel: cannot open a display (no X server or Wayland compositor); use --headless to render "
           "without a window\n";
    return false;
}

bool VideoDriver::showMessage(const std::string& caption, const std::string& text, std::string* error) {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr) == 0) {
        return true;
    }
    if (error != nullptr) {
        *error = SDL_GetError();
    }
    return false;
}

bool VideoDriver::waylandReachable() {
    // As libwayland finds its compositor: a socket handed over, an absolute path, or a name in
    // the runtime folder.
    const char* socket = SDL_getenv("WAYLAND_SOCKET");
    const char* display = SDL_getenv("WAYLAND_DISPLAY");
    const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
    return (socket != nullptr && *socket != '\0') || (display != nullptr && display[0] == '/') ||
           (runtime != nullptr && *runtime != '\0');
}

bool VideoDriver::showsNothing(const std::string& driver) {
    return driver.empty() || driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

bool VideoDriver::windowManager(SDL_Window* window) {
    // An X window manager announces itself on the root window; other window systems always have one.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return true;
    }
    Display* display = info.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) {
        return false;
    }
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &items, &after, &value) == Success &&
                       value != nullptr && items == 1;
    if (value != nullptr) {
        XFree(value);
    }
    return found;
}

} // namespace quarnel
