// Recognises a level's TOML source given where a compiled level file belongs, and says how to
// compile it, for the programs that load levels.
#pragma once

#include <string>

namespace quarnel {

class LevelSource {
public:
    virtual ~LevelSource() = default;

    // The engine's program and the inspector, after a level failed to load: for a path ending in
    // ".toml" (in any case), one line saying it looks like a level source and giving the
    // quarnel-mapc command that compiles it next to it; otherwise empty.
    static std::string advice(const std::string& path);
};

} // namespace quarnel
