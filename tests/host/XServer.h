// An X server of the host tests' own (Xvfb on a free display number) with a connection to it:
// finds windows by title, reads their pixels back and closes them as a window manager would.
// Xlib stays inside XServer.cpp; its macros clash with GoogleTest's names.
#pragma once

#include "HostTestSupport.h"

#include <string>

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
    // A viewable top-level window whose title is `title`, or 0.
    WindowId find(const std::string& title);
    // Raises the window and gives it the keyboard.
    void focus(WindowId window);
    // The window's inside as rows of red, green, blue bytes, read back from the server.
    Png capture(WindowId window);
    // What a window manager's close button sends.
    void close(WindowId window);
    // The DISPLAY value of the server, ":N".
    const std::string& name() const { return displayName; }

private:
    _XDisplay* display = nullptr;
    std::string displayName;
    ChildProcess server;
};

} // namespace quarnel::test
