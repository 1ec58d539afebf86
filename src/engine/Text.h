// The statistics overlay's lines: records of position and text that are filled anew each
// overlay frame and kept allocated for reuse.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace quarnel {

class Text {
public:
    static constexpr int lineChars = 512; // characters of a line record, the terminator included
    static constexpr std::int32_t lineX = 10;

    // One line of the overlay, drawn with its first glyph's top-left pixel at (x, y).
    struct Line {
        std::int32_t x = lineX;
        std::int32_t y = 0;
        std::array<char, lineChars> text{}; // zero-terminated
    };

    Text() = default;
    virtual ~Text() = default;
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    // The overlay, before it adds the frame's lines: no line in use; the records stay.
    void clear() { count = 0; }
    // The overlay, per line: fills the next record (made when none is free) with x 10, y and the
    // string, cut to lineChars - 1 characters.
    void add(std::int32_t y, const char* string);

    std::int32_t getCount() const { return count; }
    // Every record, also those beyond getCount(); Renderer::drawTexts draws them all.
    const std::vector<std::unique_ptr<Line>>& getLines() const { return lines; }

private:
    std::int32_t count = 0;                   // records in use, from the front of lines
    std::vector<std::unique_ptr<Line>> lines; // grows when needed, never shrinks
};

} // namespace quarnel
