// Input scripts of the headless mode and recordings of the window host: one event per line,
// "FRAME KEY down|up", "FRAME mouse DX DY", "FRAME click", "FRAME end", '#' starts a comment.
// Frames count from 1; the events of frame F reach the engine before frame F is rendered.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

namespace quarnel {

class InputScript {
public:
    enum class Type { Key, Mouse, Click };

    struct Event {
        std::uint32_t frame = 1; // 1-based frame the event comes before
        Type type = Type::Key;
        int virtualKey = 0;   // Key: the engine's virtual-key code
        bool pressed = false; // Key: down (true) or up
        std::int32_t dx = 0;  // Mouse: movement in pixels
        std::int32_t dy = 0;
        int line = 0; // line of the script it came from; 0 when made in code
    };

    virtual ~InputScript() = default;

    // Reads a whole script. Returns false when any line is bad; `errors` then holds one
    // "line N: reason" text per bad line. A bad last line without a line break is no error but a
    // warning (see warnings()). Events are kept sorted by frame, in script order within
    // a frame.
    bool parse(std::istream& in, std::vector<std::string>& errors);
    // Same from a string, for built-in scripts and tests.
    bool parse(const std::string& text, std::vector<std::string>& errors);
    // Reads and parses the script file at `path` (at most InputFile::MaxScriptBytes); its errors
    // and warnings go to err, "quarnel: PATH: ...". False when it cannot be read or has errors.
    bool readFile(const std::string& path, std::ostream& err);

    const std::vector<Event>& events() const { return eventList; }
    // What the last parse left out without failing: a last line cut short, as "line N: reason".
    const std::vector<std::string>& warnings() const { return warningList; }
    // Frames the script covers: its "end" line, else the frame of its last event, else 0.
    std::uint32_t length() const;

    // The script line of one event (without line break), as --record writes it.
    static std::string format(const Event& event);
    // The closing line of a recording: the last frame it covers.
    static std::string formatEnd(std::uint32_t frame);

    // Key names of the script and the virtual-key codes they stand for.
    static std::optional<int> keyCode(const std::string& name);
    // The name of a virtual-key code, or empty when scripts have no name for it.
    static std::string keyName(int virtualKey);

private:
    std::vector<Event> eventList;
    std::vector<std::string> warningList;
    std::uint32_t endFrame = 0; // 0: no end line
};

} // namespace quarnel
