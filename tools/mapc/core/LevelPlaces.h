// Where the parts of a level were described: the places the readers note as they fill the level,
// for the messages of the checks that run on the finished level.
#pragma once

#include "mapc/core/Diagnostics.h"

#include <string>
#include <vector>

namespace quarnel::mapc {

// What the checks of a finished level need to know of a zone's room that its tiles do not say.
struct ZoneShape {
    bool room = false;    // built from a box or polygon
    bool open = false;    // a room without a ceiling, under the sky
    double ceiling = 0.0; // of a room: its ceiling, or the top of its walls when open
};

// Where the parts of a level were described, for the messages; empty entries point at the file.
struct LevelPlaces {
    std::string file;
    std::vector<SourcePlace> zones;
    std::vector<std::string> zoneNames;          // per zone, as the description names it
    std::vector<ZoneShape> zoneShapes;           // per zone
    std::vector<std::string> materialNames;      // per material
    std::vector<std::string> textureNames;       // per texture; frames as name#k
    std::vector<std::vector<SourcePlace>> tiles; // per zone, per tile
    std::vector<std::vector<bool>> rawTiles;     // per zone, per tile: written out by hand
    std::vector<SourcePlace> materials;
    std::vector<SourcePlace> textures;
    std::vector<SourcePlace> lightZones;
    std::vector<std::vector<SourcePlace>> lights;
    std::vector<SourcePlace> animations;
    std::vector<SourcePlace> sprites;
    std::vector<SourcePlace> particleSystems;
    SourcePlace camera;
    SourcePlace sky;
    bool skyGiven = false; // the description has a [sky]
    SourcePlace font;
};

} // namespace quarnel::mapc
