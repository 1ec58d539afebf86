// Recognises a level's TOML source by its name, and says how to compile it, for the programs that
// load levels.
#pragma once

#include <string>

namespace quarnel {

class LevelSource {
public:
    virtual ~LevelSource() = default;

    // The engine's program (which compiles a source itself) and the inspector: whether the path ends
    // in ".toml", in any case.
    static bool isSource(const std::string& path);
    // The inspector, after a level failed to load: for a path ending in
    // ".toml" (in any case), one line saying it looks like a level source and giving the
    // quarnel-mapc command that compiles it next to it; otherwise empty.
    static std::string advice(const std::string& path);
};

} // namespace quarnel
