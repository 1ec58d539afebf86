// A minimal streaming JSON writer for the inspector's --json output: objects, arrays, numbers,
// strings with proper escaping; commas are placed automatically.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace quarnel::tools {

class JsonWriter {
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // Inside an object: a member that holds an object or array, ended as usual.
    void beginObject(const std::string& name);
    void beginArray(const std::string& name);
    // Inside an object: the key of the next value.
    void key(const std::string& name);
    // Inside an object: a member, its key and its value at once.
    template <typename T> void field(const std::string& name, const T& v) {
        key(name);
        value(v);
    }
    // An array of numbers (a position, a vertex), or a member holding one.
    void numbers(std::initializer_list<double> list);
    void field(const std::string& name, std::initializer_list<double> list) {
        key(name);
        numbers(list);
    }
    void value(const std::string& text);
    void value(const char* text) { value(std::string(text)); }
    void value(std::int64_t number);
    void value(int number) { value(static_cast<std::int64_t>(number)); }
    void value(double number);
    void value(bool flag);
    const std::string& text() const { return out; }

private:
    void separate();
    // The length of the well-formed UTF-8 sequence starting at text[at] (2 to 4), or 0.
    static std::size_t utf8Length(const std::string& text, std::size_t at);

    std::string out;
    std::vector<bool> first; // per open container: no element written yet
    bool afterKey = false;
};

} // namespace quarnel::tools
