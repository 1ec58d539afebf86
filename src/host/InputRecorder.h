// --record of the window host: the events the engine received, written as an input script.
// An event is numbered with the frame it preceded; events after the last rendered frame are
// dropped, and the closing "FRAME end" line makes a headless replay render exactly as many frames.
#pragma once

#include "host/InputScript.h"
#include "io/OutputFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarnel {

class InputRecorder {
public:
    InputRecorder() = default;
    virtual ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Before the session: creates the file and writes its heading comment.
    bool open(const std::string& path, std::string* error);
    bool isOpen() const { return out.isOpen(); }
    // Each key, click and mouse movement as the engine gets it, before the next frame. Keys that
    // scripts have no name for are left out (they mean nothing to the engine).
    void key(int virtualKey, bool pressed);
    void mouse(std::int32_t dx, std::int32_t dy);
    void click();
    // After each rendered frame: the events waiting for it are written with its number, each line
    // whole and at once, so a killed session leaves a script of whole lines. False (with the
    // reason in error) from the first failed write on.
    bool frameRendered(std::uint32_t frame, std::string* error = nullptr);
    // At the end of the session: the end line, then the file is closed. False when writing failed.
    bool close(std::string* error);

private:
    void add(const InputScript::Event& event);

    OutputFile out;
    std::uint32_t lastFrame = 0;             // frames rendered so far
    std::vector<InputScript::Event> pending; // events for frame lastFrame + 1
};

} // namespace quarnel
