// Recording of the window's input in the input-script format.
#include "host/InputRecorder.h"

#include "host/Options.h"

#include <cerrno>
#include <cstring>

namespace quarnel {

InputRecorder::~InputRecorder() {
    close(nullptr);
}

bool InputRecorder::open(const std::string& target, std::string* error) {
    path = target;
    file = std::fopen(target.c_str(), "w");
    if (file == nullptr) {
        if (error != nullptr) {
            *error = target + ": " + std::strerror(errno);
        }
        return false;
    }
    std::fprintf(file, "# input recorded by %s; replay with: quarnel --headless --input %s LEVEL\n",
                 Options::versionText().c_str(), target.c_str());
    return true;
}

void InputRecorder::add(const InputScript::Event& event) {
    if (file != nullptr) {
        pending.push_back(event);
    }
}

void InputRecorder::key(int virtualKey, bool pressed) {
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

void InputRecorder::frameRendered(std::uint32_t frame) {
    lastFrame = frame;
    if (file == nullptr) {
        return;
    }
    for (InputScript::Event& event : pending) {
        event.frame = frame;
        const std::string line = InputScript::format(event);
        std::fputs(line.c_str(), file);
        std::fputc('\n', file);
    }
    pending.clear();
}

bool InputRecorder::close(std::string* error) {
    if (file == nullptr) {
        return true;
    }
    pending.clear(); // never reached a rendered frame
    if (lastFrame > 0) {
        const std::string end = InputScript::formatEnd(lastFrame);
        std::fputs(end.c_str(), file);
        std::fputc('\n', file);
    }
    bool good = std::fflush(file) == 0 && std::ferror(file) == 0;
    if (std::fclose(file) != 0) {
        good = false;
    }
    file = nullptr;
    if (!good && error != nullptr) {
        *error = path + ": " + std::strerror(errno);
    }
    return good;
}

} // namespace quarnel
