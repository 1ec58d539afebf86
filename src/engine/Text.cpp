/*
 * Fills overlay lines, allocating a record only when those kept from earlier frames are used up.
 */
#include "engine/Text.h"

#include <cstddef>

namespace quarnel {

void Text::add(std::int32_t y, const char* string) {
    if (static_cast<std::size_t>(count) >= lines.size()) {
        lines.push_back(std::make_unique<Line>());
    }
    Line& line = *lines[static_cast<std::size_t>(count)];
    line.x = lineX;
    line.y = y;
    std::size_t length = 0;
    if (string != nullptr) {
        while (length + 1 < line.text.size() && string[length] != '\0') {
            line.text[length] = string[length];
            ++length;
        }
    }
    // A reused record may hold a longer old string, so the terminator is needed; null gives an
    // empty line.
    line.text[length] = '\0';
    ++count;
}

} // namespace quarnel
