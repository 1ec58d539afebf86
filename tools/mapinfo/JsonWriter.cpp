/*
 * Builds JSON text by appending to one string, with a stack of flags, one per open container,
 * deciding where commas go. Values, keys and opening brackets first pass through separate(), so
 * begin and end calls must pair up, and inside an object a key must come before its value.
 */
#include "mapinfo/JsonWriter.h"

#include <cmath>
#include <cstdio>

namespace quarnel::tools {

// For {"a":1,"b":2} the key "a" clears the container's flag, its value only clears afterKey, and
// the key "b" then adds the comma.
void JsonWriter::separate() {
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
    separate();
    out += '{';
    first.push_back(true);
}

void JsonWriter::endObject() {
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
    value(name);
    out += ':';
    afterKey = true;
}

void JsonWriter::value(const std::string& text) {
    separate();
    out += '"';
    // Unsigned, because a byte of 0x80 or more held in a signed char would be negative, fall below
    // 0x20 and be escaped instead of copied.
    for (unsigned char c : text) {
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
    // Nine significant digits are enough to read a float back exactly: 0.1f is written as
    // 0.100000001.
    std::snprintf(buffer, sizeof buffer, "%.9g", number);
    out += buffer;
}

void JsonWriter::value(bool flag) {
    separate();
    out += flag ? "true" : "false";
}

} // namespace quarnel::tools
