// Reading with toml++: a file that does not parse keeps every default and is reported at the
// parser's place; a file that parses is read value by value, each checked on its own.
#include "host/Settings.h"

#include "engine/Canvas3D.h"
#include "io/OutputFile.h"

#include <SDL2/SDL_keyboard.h>
#include <toml++/toml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quarnel {

namespace {

// The loops here count actions as plain ints; the cast relies on the enumerators running from 0 to
// actionCount - 1.
const WindowActions::ActionInfo& actionInfo(int index) {
    return WindowActions::info(static_cast<Settings::Action>(index));
}

// Splits at commas and leaves the trimming to scancodeOf. A name that gives 0 is dropped silently,
// so code 0 never gets into a binding from here; load does its own splitting because it has to
// report such names.
std::vector<int> scancodesOf(const std::string& list) {
    std::vector<int> codes;
    std::string name;
    std::istringstream text(list);
    while (std::getline(text, name, ',')) {
        if (const int code = Settings::scancodeOf(name)) {
            codes.push_back(code);
        }
    }
    return codes;
}

// Strips blanks and tabs at both ends and keeps inner ones, so " Page Up " becomes "Page Up". Text
// of blanks alone gives an empty string, which callers take as no name.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Reports what is wrong with one value at its place in the file.
class Complaints {
public:
    // Path and stream are held by reference, so both must outlive the object; load makes one on
    // its stack for a single read.
    Complaints(const std::string& path, std::ostream& err) : path(path), err(err) {}
    void at(const toml::source_region& where, const std::string& message) {
        err << path << ":" << where.begin.line << ":" << where.begin.column << ": warning: " << message
            << "; the default is kept\n";
        // load's result rests on this count: a single complaint makes it return false, and the
        // file is then not written again.
        ++count;
    }
    int count = 0;

private:
    const std::string& path;
    std::ostream& err;
};

// An absent name is no mistake and leaves value as it was. The type is matched strictly: 1 or
// "true" in quotes is reported, not converted.
void readBool(const toml::table& table, const char* name, bool& value, Complaints& complaints) {
    const toml::node* node = table.get(name);
    if (node == nullptr) {
        return;
    }
    if (const auto* flag = node->as_boolean()) {
        value = flag->get();
    } else {
        complaints.at(node->source(), std::string("'") + name + "' must be true or false");
    }
}

// Both bounds are inclusive.
void readInt(const toml::table& table, const char* name, int low, int high, int& value, Complaints& complaints) {
    const toml::node* node = table.get(name);
    if (node == nullptr) {
        return;
    }
    const auto* number = node->as_integer();
    // The range is checked on the parser's 64-bit number before the cast to int, so a huge value
    // is reported rather than wrapped into range.
    if (number == nullptr || number->get() < low || number->get() > high) {
        complaints.at(node->source(), std::string("'") + name + "' must be a whole number from " +
                                          std::to_string(low) + " to " + std::to_string(high));
        return;
    }
    value = static_cast<int>(number->get());
}

} // namespace

// Fills in the built-in bindings before any file is read; load then replaces or thins them out
// action by action.
Settings::Settings() {
    for (int i = 0; i < actionCount; ++i) {
        keys[static_cast<std::size_t>(i)] = scancodesOf(actionInfo(i).defaultKeys);
    }
}

std::string Settings::defaultPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute path counts, as the XDG rules ask; a relative or empty value falls through
    // to HOME.
    if (config != nullptr && config[0] == '/') {
        return std::string(config) + "/quarnel/settings.toml";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return std::string(home) + "/.config/quarnel/settings.toml";
    }
    return {};
}

// The inverse of scancodeOf, used for messages and for the names text() writes. A code SDL has no
// name for gives an empty string.
std::string Settings::keyName(int scancode) {
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
    return name != nullptr ? name : "";
}

int Settings::scancodeOf(const std::string& name) {
    const std::string key = trimmed(name);
    if (key.empty()) {
        return 0;
    }
    // SDL's own names, and the spaced spellings players write ("Page Up").
    SDL_Scancode code = SDL_GetScancodeFromName(key.c_str());
    // The name is tried as given first because some SDL names contain blanks, such as "Left
    // Shift". Only when that fails are the blanks taken out, which turns "Page Up" into SDL's
    // "PageUp". If this fails too, the result is SDL_SCANCODE_UNKNOWN, which is 0.
    if (code == SDL_SCANCODE_UNKNOWN) {
        std::string joined;
        for (const char c : key) {
            if (c != ' ') {
                joined += c;
            }
        }
        code = SDL_GetScancodeFromName(joined.c_str());
    }
    return static_cast<int>(code);
}

// Searches in the order of the enumeration, so if two actions held the same key the lower one
// would win.
Settings::Action Settings::actionFor(int scancode) const {
    for (int i = 0; i < actionCount; ++i) {
        for (const int code : keys[static_cast<std::size_t>(i)]) {
            if (code == scancode) {
                return static_cast<Action>(i);
            }
        }
    }
    return Action::Count;
}

// Overwrites only the values the file gives correctly, so the object should hold the defaults when
// this is called. After a false result the good values are still in force, unless the file could
// not be read or parsed at all.
bool Settings::load(const std::string& path, std::ostream& err) {
    std::error_code missing;
    if (!std::filesystem::exists(path, missing)) {
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Tests the input stream, not bytes: inserting an empty file sets the fail bit on bytes alone,
    // so an empty file goes on to parse as an empty table and keeps the defaults without
    // complaint.
    if (!in) {
        err << path << ":1:1: warning: the settings cannot be read; the defaults are used\n";
        return false;
    }
    toml::table root;
    try {
        root = toml::parse(bytes.str(), path);
    } catch (const toml::parse_error& error) {
        std::string description(error.description());
        std::replace(description.begin(), description.end(), '\n', ' '); // one line
        err << path << ":" << error.source().begin.line << ":" << error.source().begin.column
            << ": warning: " << description << "; the defaults are used\n";
        return false;
    }
    Complaints complaints(path, err);
    const toml::table empty;
    // Gives the named table, or the empty one when it is absent or something else, so the readers
    // below find nothing and leave the defaults without a special case. The reference points into
    // root or at empty, which both live to the end of load.
    const auto section = [&](const char* name) -> const toml::table& {
        const toml::node* node = root.get(name);
        if (node != nullptr && node->as_table() == nullptr) {
            complaints.at(node->source(), std::string("'") + name + "' must be a table");
        }
        return node != nullptr && node->as_table() != nullptr ? *node->as_table() : empty;
    };
    const toml::table& window = section("window");
    readInt(window, "scale", 1, 16, scale, complaints);
    readBool(window, "fullscreen", fullscreen, complaints);
    readBool(window, "vsync", vsync, complaints);
    if (const toml::node* node = window.get("size")) {
        int w = 0;
        int h = 0;
        const auto* text = node->as_string();
        // Parsed into locals first, so width and height change together or not at all. "640x400"
        // gives w = 640 and h = 400; "640" alone fills one number and is refused.
        if (text != nullptr && std::sscanf(text->get().c_str(), "%dx%d", &w, &h) == 2 &&
            Canvas3D::isPictureSize(w, h)) {
            width = w;
            height = h;
        } else {
            complaints.at(node->source(), "'size' must be \"WIDTHxHEIGHT\", each side 16 to 4096 and the "
                                          "width a multiple of 4");
        }
    }
    const toml::table& picture = section("picture");
    readInt(picture, "brightness", -maxBrightnessStep, maxBrightnessStep, brightnessStep, complaints);
    readBool(picture, "overlay", overlay, complaints);
    readBool(picture, "ambient", ambient, complaints);
    readBool(picture, "directional", directional, complaints);
    readBool(picture, "light_maps", lightMaps, complaints);
    const toml::table& mouse = section("mouse");
    readBool(mouse, "look_at_start", mouseLook, complaints);
    readBool(mouse, "invert", invertMouse, complaints);
    if (const toml::node* node = mouse.get("sensitivity")) {
        // value<double> also takes a whole number, so 2 is as good as 2.0. The float bounds widen
        // to double for the comparison; 0.01f is slightly below 0.01, so the lowest value named in
        // the message is accepted.
        const std::optional<double> value = node->value<double>();
        if (value && *value >= minSensitivity && *value <= maxSensitivity) {
            sensitivity = static_cast<float>(*value);
        } else {
            complaints.at(node->source(), "'sensitivity' must be a number of degrees per pixel from 0.01 to 10");
        }
    }
    // Keys named in the file replace the defaults of their action and are taken from any action
    // the file leaves at its defaults.
    const toml::table& bindings = section("keys");
    // Marks the actions whose entry in the file has been accepted. Their keys are fixed from then
    // on: a later entry cannot take them, while unmarked actions give theirs up.
    std::array<bool, actionCount> named{};
    // In the file's order (the table keeps its keys sorted), so the later of two bindings of a
    // key is the one reported.
    std::vector<std::pair<std::string, const toml::node*>> inOrder;
    // The names are copied, but the nodes are only pointed to, so root must stay unchanged while
    // this list is in use.
    for (const auto& [key, value] : bindings) {
        inOrder.emplace_back(std::string(key.str()), &value);
    }
    std::sort(inOrder.begin(), inOrder.end(), [](const auto& a, const auto& b) {
        const toml::source_position& pa = a.second->source().begin;
        const toml::source_position& pb = b.second->source().begin;
        return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    for (const auto& [name, place] : inOrder) {
        const toml::node& node = *place;
        int index = 0;
        while (index < actionCount && name != actionInfo(index).name) {
            ++index;
        }
        if (index == actionCount) {
            complaints.at(node.source(), "'" + name + "' is no action");
            continue;
        }
        // Both spellings, "W, Up" and ["W", "Up"], end up as one list of names. Empty pieces
        // between commas are skipped.
        std::vector<std::string> names;
        if (const auto* text = node.as_string()) {
            std::istringstream list(text->get());
            for (std::string one; std::getline(list, one, ',');) {
                if (!trimmed(one).empty() || text->get().empty()) {
                    names.push_back(one);
                }
            }
        } else if (const auto* array = node.as_array()) {
            for (const toml::node& item : *array) {
                // An item that is not a string becomes a name no key has, so the check below
                // reports it like a misspelt key.
                names.push_back(item.as_string() != nullptr ? item.as_string()->get() : "?");
            }
        }
        std::vector<int> codes;
        // One bad name refuses the whole entry, yet the loop goes on so that all bad names are
        // reported in one run. An empty list is good and leaves the action without a key.
        bool good = node.as_string() != nullptr || node.as_array() != nullptr;
        for (const std::string& key : names) {
            const int code = scancodeOf(key);
            if (code == 0 && !trimmed(key).empty()) {
                complaints.at(node.source(), "'" + trimmed(key) + "' names no key (keys are named as " +
                                                 "\"W\", \"Left\", \"F12\", \"Space\", \"PageUp\")");
                good = false;
            } else if (code != 0) {
                codes.push_back(code);
            }
        }
        if (!good) {
            if (node.as_string() == nullptr && node.as_array() == nullptr) {
                complaints.at(node.source(), "'" + name + "' must be a key name or a list of them");
            }
            continue;
        }
        // Must run before the entry is stored, so that a refused entry changes nothing. If one
        // action has been given W and a later entry names W as well, the later one is reported and
        // its action keeps what is left of its defaults.
        for (int other = 0; other < actionCount; ++other) {
            if (!named[static_cast<std::size_t>(other)]) {
                continue;
            }
            for (const int code : codes) {
                for (const int taken : keys[static_cast<std::size_t>(other)]) {
                    if (taken == code) {
                        complaints.at(node.source(), keyName(code) + " is bound to '" + actionInfo(other).name +
                                                         "' already");
                        good = false;
                    }
                }
            }
        }
        if (!good) {
            continue;
        }
        named[static_cast<std::size_t>(index)] = true;
        keys[static_cast<std::size_t>(index)] = codes;
        // Without this, a key moved to another action would still sit among its old action's
        // defaults, and actionFor could return the old one. An action named further down may lose
        // keys here too, but its own entry then replaces the list.
        for (int other = 0; other < actionCount; ++other) {
            if (!named[static_cast<std::size_t>(other)]) {
                std::vector<int>& theirs = keys[static_cast<std::size_t>(other)];
                std::erase_if(theirs, [&](int code) {
                    return std::find(codes.begin(), codes.end(), code) != codes.end();
                });
            }
        }
    }
    // Runs over the top level only, which also catches a setting written above the first table
    // header.
    for (const auto& [name, node] : root) {
        const std::string_view key = name.str();
        if (key != "window" && key != "picture" && key != "mouse" && key != "keys") {
            complaints.at(node.source(), "'" + std::string(key) + "' is no table of the settings");
        }
    }
    return complaints.count == 0;
}

// Table and value names must match those load asks for, or a saved file would not read back.
std::string Settings::text() const {
    std::ostringstream out;
    const auto flag = [](bool on) { return on ? "true" : "false"; };
    out << "# quarnel's settings; written by the window when something is changed there.\n"
        << "# Keys are named as SDL names them: \"W\", \"Left\", \"F12\", \"Space\", \"PageUp\".\n\n"
        << "[window]\n"
        << "scale = " << scale << "\n"
        << "fullscreen = " << flag(fullscreen) << "\n"
        << "size = \"" << width << "x" << height << "\"\n"
        << "vsync = " << flag(vsync) << "\n\n"
        << "[picture]\n"
        << "brightness = " << brightnessStep << "\n"
        << "overlay = " << flag(overlay) << "\n"
        << "ambient = " << flag(ambient) << "\n"
        << "directional = " << flag(directional) << "\n"
        << "light_maps = " << flag(lightMaps) << "\n\n"
        << "[mouse]\n"
        << "look_at_start = " << flag(mouseLook) << "\n";
    char number[32];
    std::snprintf(number, sizeof number, "%g", static_cast<double>(sensitivity));
    // %g prints 2 as "2", so ".0" is added to keep the value a TOML float; 0.5 already has its
    // point and stays as it is.
    out << "# degrees per pixel\n"
        << "sensitivity = " << number << (std::string(number).find_first_of(".e") == std::string::npos ? ".0" : "")
        << "\n"
        << "invert = " << flag(invertMouse) << "\n\n"
        << "[keys]\n";
    // Every action is written, even one still at its defaults, so the next load finds them all
    // named and takes no binding from the built-in table. An action without keys gets an empty
    // string and reads back as unbound.
    for (int i = 0; i < actionCount; ++i) {
        std::string names;
        for (const int code : keys[static_cast<std::size_t>(i)]) {
            names += (names.empty() ? "" : ", ") + keyName(code);
        }
        out << actionInfo(i).name << " = \"" << names << "\"\n";
    }
    return out.str();
}

bool Settings::save(const std::string& path, std::string* error) const {
    std::error_code failed;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has no parent folder, so there is nothing to create. The error code keeps
    // create_directories from throwing and is not looked at: if the folder is still missing,
    // opening the file fails and gives the reason.
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, failed);
    }
    OutputFile file;
    if (!file.open(path, OutputFile::Kind::Whole, error)) {
        return false;
    }
    const std::string bytes = text();
    if (!file.write(bytes.data(), bytes.size())) {
        *error = file.failure();
        file.abandon();
        return false;
    }
    return file.commit(error);
}

} // namespace quarnel
