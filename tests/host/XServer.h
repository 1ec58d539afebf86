// An X server of the host tests' own (Xvfb on a free display number) with a connection to it:
// watches which windows get mapped, finds windows by title, reads their pixels back and closes
// them as a window manager would. Xlib stays inside XServer.cpp; its macros clash with
// GoogleTest's names.
#pragma once

#include "HostTestSupport.h"

#include <string>
#include <vector>

struct _XDisplay;

namespace quarnel::test {

class XServer {
public:
    using WindowId = unsigned long;

    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts the server binary `xvfb` in `folder` and connects; false with a reason otherwise.
    bool start(const std::string& xvfb, const std::string& folder, std::string& error);
    // Where a window lies on the screen and how big its inside is.
    struct Geometry {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool operator==(const Geometry&) const = default;
    };

    // A viewable window whose title is `title`, or 0: a top-level one, or one a window manager
    // has put into a frame of its own.
    WindowId find(const std::string& title);
    Geometry geometry(WindowId window);
    // The whole screen as the user sees it.
    Png captureScreen();
    // Whether a window manager has announced itself on the root window.
    bool hasWindowManager();
    // Raises the window and gives it the keyboard.
    void focus(WindowId window);
    // The window's inside as rows of red, green, blue bytes, read back from the server.
    Png capture(WindowId window);
    // Every top-level window mapped since the server started, in order, a window once per mapping.
    std::vector<WindowId> mappedWindows();
    // What a window manager's close button sends.
    void close(WindowId window);
    // The DISPLAY value of the server, ":N".
    const std::string& name() const { return displayName; }

private:
    _XDisplay* display = nullptr;
    std::string displayName;
    std::vector<WindowId> mapped; // drained from the root window's structure events
    ChildProcess server;
};

} // namespace quarnel::test
