// A level file cut short inside each of its sections, at places chosen from where the writer puts
// the sections, with what a load of each must say: the tests of the messages for a truncated file.
#pragma once

#include "levelfile/LevelData.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarnel::test {

struct LevelCut {
    std::size_t length;  // the bytes kept
    std::string failure; // the load's reason: "cut short in section zones at byte 300000"
    bool loads;          // the cut lies after the zone count, so the level loads all the same
    // The one problem line of a level that loads all the same, as the loader logs it.
    std::string loadedLine() const { return "the level is " + failure + "; what follows is missing"; }
};

// Cuts of the level's bytes (as the writer makes them): after the texture count, inside the first
// texture and in the middle of the materials, inside the zone count, and in the middle of every
// section.
std::vector<LevelCut> cutsThrough(const LevelData& level);

// A level's bytes and their cuts.
struct CutLevel {
    std::vector<std::uint8_t> bytes;
    std::vector<LevelCut> cuts;
    // The bytes a cut keeps.
    std::vector<std::uint8_t> kept(const LevelCut& cut) const {
        return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut.length)};
    }
};

// The level file at path, read and written again as the writer makes it, with its cuts; no cuts,
// and error saying why, when it is no whole level.
CutLevel cutsOfFile(const std::string& path, std::string& error);

} // namespace quarnel::test
