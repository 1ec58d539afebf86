// The tiles of one zone while the rooms are built, in the lists the zone's record is put together
// from, with the cuts the openings leave in its walls; and the geometry both builders share.
#pragma once

#include "levelfile/LevelData.h"
#include "mapc/core/Diagnostics.h"
#include "mapc/core/Geometry.h"

#include <string>
#include <vector>

namespace quarnel::mapc {

// An opening or decal span on one wall, in that wall's texture frame (s across, t = -y).
struct WallCut {
    double s0 = 0.0;
    double s1 = 0.0;
    double bottom = 0.0;
    double top = 0.0;
    SourcePlace place;
};

// Where an opening or a decal sits on a wall of a room.
struct WallSpan {
    std::size_t edge = 0; // the footprint edge, from corner edge to the next
    V3 end1;              // the span's ends on the floor plane, y = 0
    V3 end2;
    V3 away; // outward normal of the wall
};

struct ZoneTiles {
    std::vector<TileRecord> leaves, tops, floors, decals, walls, sides, outside, ceilings, portals;
    std::vector<SourcePlace> leafPlaces, portalPlaces; // per entry of leaves and portals
    std::vector<std::vector<WallCut>> cuts;            // per footprint edge
    std::vector<double> topHeights;                    // per entry of tops, for the ordering
};

// The point of the floor plan at height y.
inline V3 lift(V2 p, double y) {
    return {p.x, y, p.z};
}

// Outward normal of a counter-clockwise footprint's edge p -> q.
inline V3 outward(V2 p, V2 q) {
    const V2 d = q - p;
    return normalized(V3{d.z, 0.0, -d.x});
}

// A point of the floor plan as messages write it.
inline std::string pointText(V2 p) {
    return "(" + number(p.x) + ", " + number(p.z) + ")";
}

} // namespace quarnel::mapc
