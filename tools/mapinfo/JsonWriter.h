// A minimal streaming JSON writer for the inspector's --json output: objects, arrays, numbers,
// strings with proper escaping; commas are placed automatically.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarnel::tools {

class JsonWriter {
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // Inside an object: the key of the next value.
    void key(const std::string& name);
    void value(const std::string& text);
    void value(const char* text) { value(std::string(text)); }
    void value(std::int64_t number);
    void value(int number) { value(static_cast<std::int64_t>(number)); }
    void value(double number);
    void value(bool flag);
    const std::string& text() const { return out; }

private:
    void separate();

    std::string out;
    std::vector<bool> first; // per open container: no element written yet
    bool afterKey = false;
};

} // namespace quarnel::tools
