// Xvfb picks its own display number and writes it to the -displayfd pipe once it is ready.
#include "XServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <unistd.h>

namespace quarnel::test {

namespace {

// Xlib's default handler prints a protocol error and ends the process. With this one installed, a
// window that vanishes between two requests merely makes the later call report failure, which the
// callers below check. Xlib ignores the returned value.
int ignoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

// Runs in a fixed order: start the child, learn its display number from the pipe, connect, then
// subscribe to the root's events. Both pipe ends are closed on each path after the child is
// launched, and a false return carries its reason in `error`.
bool XServer::start(const std::string& xvfb, const std::string& folder, std::string& error) {
    int fds[2];
    if (::pipe(fds) != 0) {
        error = "no pipe";
        return false;
    }
    // The child gets the number of the pipe's write end as an argument, so it has to inherit that
    // descriptor. The screen depth of 24 gives eight bits per colour, which capture() relies on
    // when it turns pixels into bytes.
    const bool started = server.start({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                       "1600x1000x24", "-nolisten", "tcp", "-noreset"},
                                      folder);
    ::close(fds[1]);
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    // Reads one byte at a time up to the newline, so "5\n" leaves "5" and the display becomes
    // ":5". The 20 seconds apply to each wait, not to the whole loop. The parent's own write end
    // must be closed by now: otherwise a server that dies early would cause a full timeout instead
    // of an immediate end of file.
    while (started && ::poll(&ready, 1, 20000) == 1) {
        char c = 0;
        if (::read(fds[0], &c, 1) != 1 || c == '\n') {
            break;
        }
        number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
        error = "Xvfb did not start: " + server.errors();
        return false;
    }
    displayName = ":" + number;
    // The handler belongs to the whole process, not to this one connection.
    XSetErrorHandler(ignoreXErrors);
    display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) {
        error = "cannot connect to Xvfb on " + displayName;
        return false;
    }
    // Without a window manager the root's structure events show every top-level window mapped.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    // Waits until the server has processed the subscription, so that a window mapped right after
    // start() returns is already reported.
    XSync(display, False);
    return true;
}

XServer::~XServer() {
    // The display is null when start() failed or was not called. The connection is closed while
    // the server still runs, because Xlib treats a lost connection as fatal and exits the process.
    if (display != nullptr) {
        XCloseDisplay(display);
    }
    server.stop();
}

namespace {

// Depth-first search below `parent` for a viewable window titled `title`.
Window findBelow(Display* display, Window parent, const std::string& title, int depth) {
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) {
        return 0;
    }
    // XQueryTree lists children from the bottom of the stack to the top, so among siblings with
    // the same title the lowest viewable one wins.
    for (unsigned i = 0; i < count && found == 0; ++i) {
        // The title as stored, whatever its encoding property says.
        XTextProperty property{};
        XWindowAttributes attributes{};
        if (XGetWMName(display, children[i], &property) != 0 && property.value != nullptr) {
            const std::string name(reinterpret_cast<const char*>(property.value), property.nitems);
            // The title is compared first, which saves a round trip for windows that do not match.
            // IsViewable also demands that every ancestor is mapped, so a hidden window with the
            // right title is passed over.
            if (name == title && XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable) {
                found = children[i];
            }
            XFree(property.value);
        }
        if (found == 0 && depth > 0) {
            found = findBelow(display, children[i], title, depth - 1);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

} // namespace

XServer::WindowId XServer::find(const std::string& title) {
    // Depth 2 covers three levels: the root's children at 2, their children at 1 and the next ones
    // at 0. That reaches a client window nested inside a window manager's frame.
    return findBelow(display, DefaultRootWindow(display), title, 2);
}

XServer::Geometry XServer::geometry(WindowId window) {
    Geometry where;
    XWindowAttributes attributes{};
    Window child = 0;
    // The position in the attributes is relative to the parent, which may be a frame, so the
    // window's origin is translated to root coordinates instead. If the window's attributes cannot
    // be read, the result stays all zeros.
    if (XGetWindowAttributes(display, window, &attributes) != 0 &&
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &where.x, &where.y, &child) != 0) {
        where.width = attributes.width;
        where.height = attributes.height;
    }
    return where;
}

Png XServer::captureScreen() {
    return capture(DefaultRootWindow(display));
}

bool XServer::hasWindowManager() {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    // XGetWindowProperty returns Success for a property that does not exist too, with zero items,
    // so the item count is what decides.
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType,
                                          &type, &format, &items, &after, &value) == Success &&
                       items == 1;
    if (value != nullptr) {
        XFree(value);
    }
    return found;
}

std::vector<XServer::WindowId> XServer::mappedWindows() {
    // The round trip brings in the events of requests the server has already handled, so the loop
    // below sees them without waiting for new ones.
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event{};
        XNextEvent(display, &event);
        // The root's mask delivers other structure events as well, which are taken off the queue
        // and dropped. The list keeps growing between calls: if A is mapped, then B after the
        // first call, the calls return {A} and {A, B}.
        if (event.type == MapNotify) {
            mapped.push_back(event.xmap.window);
        }
    }
    return mapped;
}

void XServer::focus(WindowId window) {
    XRaiseWindow(display, window);
    // The server refuses focus for a window that is not viewable; that error goes to the handler
    // above and the focus stays where it was.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
}

Png XServer::capture(WindowId window) {
    Png picture;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return picture;
    }
    // The server rejects the request when the window is not viewable or reaches beyond the screen.
    // The image is then null and the caller gets the picture without size or pixels.
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return picture;
    }
    picture.width = attributes.width;
    picture.height = attributes.height;
    picture.rgb.reserve(static_cast<std::size_t>(picture.width) * picture.height * 3);
    // Shifts the mask down to its lowest set bit and the pixel by the same amount. For pixel
    // 0x336699 and mask 0xFF00 the shift is 8 and the result 0x66. The value is not scaled, so a
    // full range of 0 to 255 needs a mask of eight bits.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<std::uint8_t>((pixel >> shift) & mask);
    };
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            picture.rgb.push_back(channel(pixel, image->red_mask));
            picture.rgb.push_back(channel(pixel, image->green_mask));
            picture.rgb.push_back(channel(pixel, image->blue_mask));
        }
    }
    // Frees the pixel data together with the image structure.
    XDestroyImage(image);
    return picture;
}

void XServer::close(WindowId window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window. This is a
    // request only: the client decides whether to close, so the window may still exist when this
    // method returns.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

} // namespace quarnel::test
