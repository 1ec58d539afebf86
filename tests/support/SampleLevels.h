// Levels built with the level writer that use every feature of the format: seeds for the level
// fuzzer, courses for the soak and the raster's test levels. Each is a sound level; the seed
// generator damages copies.
#pragma once

#include "levelfile/LevelData.h"

#include <string>
#include <vector>

namespace quarnel::samples {

// A 144 x 122 font whose glyph cells show a pattern in two colours on the colour key.
TextureRecord patternFont();

// The smallest level of the writer, but with a font that draws the overlay.
LevelData minimal();
// A row of `zones` boxes along x (ids 1 ...), each joined to the next by a portal both ways, with
// point lights (shadowed by a pillar), a sky, a sliding door pair, a tumbling tile, shifting and
// flip-book textures, a colour-keyed wall and particle systems of all six kinds.
LevelData halls(int zones);
// Two zones whose portals lie in one plane and lead into each other, and a third whose portal
// leads back into itself: portals that cycle without narrowing the view.
LevelData portalCycle();

// A sample level by name ("minimal", "full", "halls", "cycle"); false for an unknown name.
bool byName(const std::string& name, LevelData& level);
// The names byName knows.
std::vector<std::string> names();

} // namespace quarnel::samples
