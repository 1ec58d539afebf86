/*
 * Judges a path by its spelling alone, without touching the disk, and builds the compile hint for
 * a level source. The hint is built only after the name test has passed, which is what makes
 * cutting five characters off the end valid.
 */
#include "io/LevelSource.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace quarnel {

namespace {

bool endsWithToml(const std::string& path) {
    constexpr std::string_view suffix = ".toml";
    // A bare ".toml" is refused too, so a source has at least one character before its suffix.
    if (path.size() <= suffix.size()) {
        return false;
    }
    return std::equal(suffix.begin(), suffix.end(), path.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// The path as a shell word: as it is when it holds only harmless characters, else in single quotes.
std::string shellWord(const std::string& text) {
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || std::string_view("/._-+,:@%").find(c) !=
                                                                          std::string_view::npos;
    });
    if (plain) {
        return text;
    }
    std::string quoted = "'";
    for (char c : text) {
        // Nothing can be escaped inside single quotes, so a quote closes the word, adds an escaped
        // quote and reopens it: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

} // namespace

bool LevelSource::isSource(const std::string& path) {
    return endsWithToml(path);
}

std::string LevelSource::advice(const std::string& path) {
    if (!isSource(path)) {
        return {};
    }
    // 5 is the length of ".toml": "maps/a.TOML" gives "maps/a.dat".
    const std::string output = path.substr(0, path.size() - 5) + ".dat";
    return path + " looks like a level source, not a level file; compile it with: quarnel-mapc " +
           shellWord(path) + " -o " + shellWord(output);
}

} // namespace quarnel
