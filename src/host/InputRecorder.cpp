// Recording of the window's input in the input-script format.
#include "host/InputRecorder.h"

#include "host/Options.h"


namespace quarnel {

// Collects input events as they arrive and writes them once the frame they preceded has been
// rendered, because only then is their frame number known. The events wait in pending between two
// calls of frameRendered(). Closing drops those still waiting and adds the end line; the
// destructor does the same for a recorder still open.
InputRecorder::~InputRecorder() {
    close(nullptr);
}

bool InputRecorder::open(const std::string& target, std::string* error) {
    if (!out.open(target, OutputFile::Kind::Stream, error)) {
        return false;
    }
    if (!out.writeLine("# input recorded by " + Options::versionText() + "; replay with: quarnel --headless --input " +
                       target + " LEVEL")) {
        if (error != nullptr) {
            *error = out.failure();
        }
        out.abandon();
        return false;
    }
    return true;
}

// Without an open file nothing is kept, so pending cannot grow while no recording runs.
void InputRecorder::add(const InputScript::Event& event) {
    if (out.isOpen()) {
        pending.push_back(event);
    }
}

void InputRecorder::key(int virtualKey, bool pressed) {
    // A nameless key would be written as "12  down", which parse() rejects as an unknown event.
    if (InputScript::keyName(virtualKey).empty()) {
        return;
    }
    InputScript::Event event;
    event.type = InputScript::Type::Key;
    event.virtualKey = virtualKey;
    event.pressed = pressed;
    add(event);
}

void InputRecorder::mouse(std::int32_t dx, std::int32_t dy) {
    InputScript::Event event;
    event.type = InputScript::Type::Mouse;
    event.dx = dx;
    event.dy = dy;
    add(event);
}

void InputRecorder::click() {
    InputScript::Event event;
    event.type = InputScript::Type::Click;
    add(event);
}

bool InputRecorder::frameRendered(std::uint32_t frame, std::string* error) {
    lastFrame = frame;
    if (!out.isOpen()) {
        return true;
    }
    for (InputScript::Event& event : pending) {
        event.frame = frame;
        if (!out.writeLine(InputScript::format(event))) {
            break;
        }
    }
    pending.clear();
    // Tested outside the loop, so a frame without events checks for a failure too.
    if (!out.failure().empty()) {
        if (error != nullptr) {
            *error = out.failure();
        }
        return false;
    }
    return true;
}

bool InputRecorder::close(std::string* error) {
    if (!out.isOpen()) {
        return true;
    }
    pending.clear(); // never reached a rendered frame
    // With no frame rendered the line would read "0 end", and parse() accepts frames only from 1
    // on.
    if (lastFrame > 0) {
        out.writeLine(InputScript::formatEnd(lastFrame));
    }
    return out.commit(error);
}

} // namespace quarnel
