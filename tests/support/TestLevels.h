// Level fixtures shared by the test suites: made with the level writer, never committed binaries.
#pragma once

#include "levelfile/LevelData.h"

#include <cstdint>
#include <vector>

namespace quarnel::test {

// A level with something in every section: two textures (one colour-keyed), a two-frame
// flip-book, two zones joined by a portal, lights in both, sky faces, a door pair and a tumbling object, two
// sprites, a particle system and a font.
LevelData fullLevel();

// The level's bytes as the writer makes them.
std::vector<std::uint8_t> bytesOf(const LevelData& level);

} // namespace quarnel::test
