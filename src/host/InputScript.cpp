// Reading and writing of input scripts.
#include "host/InputScript.h"

#include "engine/Action.h"
#include "io/InputFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <sstream>
#include <string_view>

namespace quarnel {

namespace {

// Turns script text into events sorted by frame, and turns single events back into script lines.
// readFile fetches the bytes and hands them to the stream parse, which splits each line into
// words, checks them and collects errors or warnings; the string parse goes through the same code.
// One key table serves both directions, so a key name written by format is one that parse accepts.
// Each parse replaces the events, the warnings and the end frame of the one before, and length()
// answers from what it left.
struct KeyEntry {
    const char* name;
    int code;
};

// F2 to F11 are counted from Key::F1, so F5 is Key::F1 + 4; this needs the engine's codes for them
// to be consecutive. The array size must match the list: a larger one would leave entries with a
// null name, which keyCode would then compare with.
constexpr std::array<KeyEntry, 23> keyTable{{
    {"W", Key::W},           {"A", Key::A},
    {"S", Key::S},           {"D", Key::D},
    {"Up", Key::Up},         {"Down", Key::Down},
    {"Left", Key::Left},     {"Right", Key::Right},
    {"PageUp", Key::PageUp}, {"PageDown", Key::PageDown},
    {"F1", Key::F1},         {"F2", Key::F1 + 1},
    {"F3", Key::F1 + 2},     {"F4", Key::F1 + 3},
    {"F5", Key::F1 + 4},     {"F6", Key::F1 + 5},
    {"F7", Key::F1 + 6},     {"F8", Key::F1 + 7},
    {"F9", Key::F1 + 8},     {"F10", Key::F1 + 9},
    {"F11", Key::F1 + 10},   {"F12", Key::F12},
    {"Tab", Key::Tab},
}};

// Splits a line at blanks, dropping everything from '#' on.
std::vector<std::string_view> words(std::string_view line) {
    const std::string_view::size_type hash = line.find('#');
    if (hash != std::string_view::npos) {
        line = line.substr(0, hash);
    }
    // The results are views into the caller's line, so they hold only until that line is changed
    // or read anew.
    std::vector<std::string_view> result;
    std::string_view::size_type at = 0;
    while (at < line.size()) {
        // '\r' counts as a blank so that lines ending in CR LF give the same words as lines ending
        // in LF.
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) {
            ++at;
        }
        std::string_view::size_type end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') {
            ++end;
        }
        // Blanks at the end of a line leave end equal to at; without this test they would add an
        // empty word.
        if (end > at) {
            result.push_back(line.substr(at, end - at));
        }
        at = end;
    }
    return result;
}

// Succeeds only when the whole word is a number that fits T: "12x" fails because reading stops at
// the x, and a value too large fails through ec. With an unsigned T, as for frames, "-3" fails
// too.
template <class T> bool wholeNumber(std::string_view text, T& value) {
    // std::from_chars takes no leading plus sign, so "+5" has its sign removed first.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

} // namespace

// The comparison is exact, so "w" or "up" names no key.
std::optional<int> InputScript::keyCode(const std::string& name) {
    for (const KeyEntry& entry : keyTable) {
        if (name == entry.name) {
            return entry.code;
        }
    }
    return std::nullopt;
}

std::string InputScript::keyName(int virtualKey) {
    for (const KeyEntry& entry : keyTable) {
        if (virtualKey == entry.code) {
            return entry.name;
        }
    }
    return {};
}

bool InputScript::parse(const std::string& text, std::vector<std::string>& errors) {
    std::istringstream in(text);
    return parse(in, errors);
}

bool InputScript::parse(std::istream& in, std::vector<std::string>& errors) {
    eventList.clear();
    warningList.clear();
    endFrame = 0;
    // The caller's list may already hold entries, so success is judged by whether it grew, not by
    // whether it is empty.
    const std::size_t errorsBefore = errors.size();
    int endLine = 0;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::vector<std::string_view> word = words(line);
        if (word.empty()) {
            continue;
        }
        // A last line without its line break was cut short (a recording killed or a disk filled
        // while it was written): if it cannot be read it is left out, with a warning.
        const bool cut = in.eof();
        // Only records the reason; each caller must still skip the line itself. A cut last line
        // goes to the warnings and so does not make the parse fail.
        auto fail = [&](const std::string& reason) {
            if (cut) {
                warningList.push_back("line " + std::to_string(number) + ": the file ends inside this line (" +
                                      reason + "); it is left out");
            } else {
                errors.push_back("line " + std::to_string(number) + ": " + reason);
            }
        };
        Event event;
        event.line = number;
        // Zero is refused because frames count from 1 and because an endFrame of 0 stands for a
        // script without an end line.
        if (!wholeNumber(word[0], event.frame) || event.frame == 0) {
            fail("the frame must be a whole number from 1 on, not '" + std::string(word[0]) + "'");
            continue;
        }
        if (word.size() < 2) {
            fail("an event must follow the frame number");
            continue;
        }
        const std::string what(word[1]);
        if (what == "end") {
            if (word.size() != 2) {
                fail("'end' takes nothing after it");
            } else if (endFrame != 0) {
                fail("a second 'end' line (the first is line " + std::to_string(endLine) + ")");
            } else {
                // The end line sets the script's length and is not stored as an event.
                endFrame = event.frame;
                endLine = number;
            }
            continue;
        }
        if (what == "click") {
            if (word.size() != 2) {
                fail("'click' takes nothing after it");
                continue;
            }
            event.type = Type::Click;
        } else if (what == "mouse") {
            if (word.size() != 4 || !wholeNumber(word[2], event.dx) || !wholeNumber(word[3], event.dy)) {
                fail("'mouse' needs two whole numbers DX DY");
                continue;
            }
            event.type = Type::Mouse;
        } else if (std::optional<int> code = keyCode(what)) {
            // Key names are tried only after the fixed words, so a key named "end", "click" or
            // "mouse" could never be reached.
            if (word.size() != 3 || (word[2] != "down" && word[2] != "up")) {
                fail("key " + what + " needs 'down' or 'up'");
                continue;
            }
            event.type = Type::Key;
            event.virtualKey = *code;
            event.pressed = word[2] == "down";
        } else {
            fail("unknown event '" + what +
                 "' (keys: W A S D Up Down Left Right PageUp PageDown F1 to F12; or mouse, click, end)");
            continue;
        }
        eventList.push_back(event);
    }
    // Checked after the loop because the end line may stand before or after the events it limits.
    // With "100 end", an event at frame 100 passes and one at 101 is an error. Running before the
    // sort keeps these errors in script order.
    if (endFrame != 0) {
        for (const Event& event : eventList) {
            if (event.frame > endFrame) {
                errors.push_back("line " + std::to_string(event.line) + ": frame " +
                                 std::to_string(event.frame) + " lies after the script's end at frame " +
                                 std::to_string(endFrame) + " (line " + std::to_string(endLine) + ")");
            }
        }
    }
    // The sort must be stable: "5 W down" followed by "5 W up" has to stay in that order. length()
    // also relies on the last event having the highest frame.
    std::stable_sort(eventList.begin(), eventList.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    // One bad line discards the whole script, so a caller never sees part of it; the warnings are
    // kept.
    if (errors.size() != errorsBefore) {
        eventList.clear();
        endFrame = 0;
        return false;
    }
    return true;
}

std::uint32_t InputScript::length() const {
    if (endFrame != 0) {
        return endFrame;
    }
    // Events at frames 3 and 40 without an end line give 40; adding "60 end" gives 60.
    return eventList.empty() ? 0 : eventList.back().frame;
}

// Builds a line that parse reads back, such as "12 W down" or "12 mouse -3 4". The event's own
// line number is not written.
std::string InputScript::format(const Event& event) {
    std::string line = std::to_string(event.frame);
    switch (event.type) {
    case Type::Key:
        line += " " + keyName(event.virtualKey) + (event.pressed ? " down" : " up");
        break;
    case Type::Mouse:
        line += " mouse " + std::to_string(event.dx) + " " + std::to_string(event.dy);
        break;
    case Type::Click:
        line += " click";
        break;
    }
    return line;
}

std::string InputScript::formatEnd(std::uint32_t frame) {
    return std::to_string(frame) + " end";
}

bool InputScript::readFile(const std::string& path, std::ostream& err) {
    std::vector<std::uint8_t> bytes;
    std::string why;
    // A failed read returns before parse, so the events of an earlier script stay in place.
    if (!InputFile::read(path, InputFile::MaxScriptBytes, bytes, why)) {
        err << "quarnel: cannot read the input script " << path << " (" << why << ")\n";
        return false;
    }
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::vector<std::string> errors;
    if (!parse(in, errors)) {
        for (const std::string& error : errors) {
            err << "quarnel: " << path << ": " << error << "\n";
        }
        return false;
    }
    for (const std::string& warning : warnings()) {
        err << "quarnel: " << path << ": warning: " << warning << "\n";
    }
    return true;
}

} // namespace quarnel
