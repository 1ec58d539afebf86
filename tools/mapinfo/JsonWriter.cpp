/*
 * Builds JSON text by appending to one string, with a stack that holds one flag per open
 * container. Values and opening brackets first pass through separate, which decides whether a
 * comma is due; a key is written as a string value followed by a colon. The caller must balance
 * the begin and end calls and put a key before each member of an object, as neither is checked.
 */
#include "mapinfo/JsonWriter.h"

#include <cmath>
#include <cstdio>

namespace quarnel::tools {

void JsonWriter::separate() {
    // A value after its key needs no comma, since the key has placed it: in {"a":1,"b":2} the
    // comma belongs to "b".
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (!first.empty()) {
        if (!first.back()) {
            out += ',';
        }
        first.back() = false;
    }
}

void JsonWriter::beginObject() {
    // Must come before the push: the comma concerns the parent container, not the new one.
    separate();
    out += '{';
    first.push_back(true);
}

void JsonWriter::endObject() {
    // No separate here, as a closing bracket takes no comma. The pop needs an open container.
    out += '}';
    first.pop_back();
}

void JsonWriter::beginArray() {
    separate();
    out += '[';
    first.push_back(true);
}

void JsonWriter::endArray() {
    out += ']';
    first.pop_back();
}

void JsonWriter::beginObject(const std::string& name) {
    key(name);
    beginObject();
}

void JsonWriter::beginArray(const std::string& name) {
    key(name);
    beginArray();
}

void JsonWriter::numbers(std::initializer_list<double> list) {
    beginArray();
    for (double number : list) {
        value(number);
    }
    endArray();
}

void JsonWriter::key(const std::string& name) {
    // Going through value gives the key its comma and its escaping; afterKey may be set only after
    // that.
    value(name);
    out += ':';
    afterKey = true;
}

void JsonWriter::value(const std::string& text) {
    separate();
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        // Unsigned, so that bytes from 0x80 up do not turn negative where char is signed.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // JSON is UTF-8: a well-formed sequence is copied, any other byte (a file name may
            // hold any) becomes the replacement character.
            const std::size_t length = utf8Length(text, i);
            if (length == 0) {
                out += "\\ufffd";
                // Only one byte is skipped, so a good sequence right after a broken one is still
                // found.
                ++i;
            } else {
                out.append(text, i, length);
                i += length;
            }
            continue;
        }
        ++i;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

// Collects the code point while checking the bytes, because the length alone does not show
// overlong forms or surrogates. The bytes C3 A9 give 3, then 3 * 64 + 0x29 = 0xE9, length 2.
std::size_t JsonWriter::utf8Length(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0; // a continuation byte, an overlong lead or beyond U+10FFFF
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0u) != 0x80u) {
            return 0;
        }
        code = (code << 6) | (byte(at + k) & 0x3Fu);
    }
    // The smallest code that needs this length: E0 80 80 decodes to 0, below 0x800, and is
    // refused.
    const std::uint32_t least = length == 2 ? 0x80u : length == 3 ? 0x800u : 0x10000u;
    if (code < least || code > 0x10FFFFu || (code >= 0xD800u && code <= 0xDFFFu)) {
        return 0; // overlong, too large, or a surrogate
    }
    return length;
}

void JsonWriter::value(std::int64_t number) {
    separate();
    out += std::to_string(number);
}

void JsonWriter::value(double number) {
    separate();
    if (!std::isfinite(number)) {
        out += "null"; // JSON has no NaN or infinity
        return;
    }
    char buffer[32];
    // Nine significant digits are enough to bring a 32-bit float back exactly.
    std::snprintf(buffer, sizeof buffer, "%.9g", number);
    out += buffer;
}

void JsonWriter::value(bool flag) {
    separate();
    out += flag ? "true" : "false";
}

} // namespace quarnel::tools
