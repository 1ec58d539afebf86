// Turns a level back into a level description that compiles to the same bytes: every texture
// as a palette PNG, every sprite as an RGBA PNG, the font as a palette PNG, and every zone,
// tile, light, particle system and animation written out raw with its exact values.
#pragma once

#include "levelfile/LevelData.h"

#include <string>

namespace quarnel::mapc {

class Decompiler {
public:
    virtual ~Decompiler() = default;

    // quarnel-mapc --decompile: writes directory/level.toml, directory/textures/tNNN.png,
    // directory/sprites/sNNN.png and directory/font.png. False with a reason on failure.
    static bool decompile(const LevelData& level, const std::string& directory, std::string* error);
    // The description alone, naming the pictures as decompile writes them.
    static std::string describe(const LevelData& level);
    // A real as TOML that reads back to the same bits: a number, or "0x…" with its bits.
    static std::string real(double value);
};

} // namespace quarnel::mapc
