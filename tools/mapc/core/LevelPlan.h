// The level description after parsing: rooms, their features and the openings between them, with
// names already resolved to positions in the level's lists. RoomBuilder turns it into tiles.
#pragma once

#include "levelfile/LevelData.h"
#include "mapc/core/Diagnostics.h"
#include "mapc/core/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarnel::mapc {

// A height over the horizontal plane: base + slopeX × x + slopeZ × z.
struct HeightField {
    double base = 0.0;
    double slopeX = 0.0;
    double slopeZ = 0.0;

    double at(double x, double z) const { return base + slopeX * x + slopeZ * z; }
    double at(V2 p) const { return at(p.x, p.z); }
    bool isFlat() const { return slopeX == 0.0 && slopeZ == 0.0; }
};

// How one face of a room, block or decal is painted.
struct FacePlan {
    std::int32_t material = -1; // position in the material list; -1 = not given
    std::int32_t shift = 0;     // texture-shift mode of its tiles
    bool flipU = false;         // the texture runs right to left as seen
    bool flipV = false;         // the texture runs bottom to top as seen
    bool unresolved = false;    // its material was named wrongly, which is reported already
    SourcePlace place;
};

// A solid inside a room: a prism over a convex footprint, seen from outside.
struct BlockPlan {
    std::vector<V2> footprint; // convex, counter-clockwise with x right and z up
    double bottom = 0.0;
    bool bottomOnFloor = true; // the block stands on the floor: no bottom face
    HeightField top;
    bool topAtCeiling = false; // a pillar: no top face
    FacePlan topFace;
    FacePlan sideFace;
    FacePlan bottomFace;
    std::int32_t animation = -1; // an animated block has only walls (kind 2), no floor
    SourcePlace place;
};

// A picture hung one unit in front of a wall: a fireplace, a sign, a waterfall.
struct DecalPlan {
    V2 at; // on a wall line of the room; the decal is centred there
    double width = 0.0;
    double bottom = 0.0;
    double top = 0.0;
    FacePlan face;
    SourcePlace place;
};

struct ZonePlan {
    std::string name;
    std::int32_t id = 0;
    bool sky = false;
    bool isRoom = false; // has a footprint from which walls, floor and ceiling are built
    bool footprintRefused =
        false;                 // a box or polygon was given but is wrong (reported): no room, no more said
    std::vector<V2> footprint; // convex, counter-clockwise with x right and z up
    HeightField floor;
    double ceiling = 0.0; // height of the ceiling, or of the wall tops of an open room
    bool open = false;    // no ceiling: the room lies under the sky
    FacePlan floorFace;
    FacePlan ceilingFace;
    std::vector<FacePlan> wallFaces; // one per footprint edge, edge i from corner i to i + 1
    std::vector<BlockPlan> blocks;
    std::vector<DecalPlan> decals;
    std::vector<TileRecord> rawTiles; // appended unchanged after the built tiles
    std::vector<SourcePlace> rawTilePlaces;
    SourcePlace place;
};

enum class DoorType { None, Sliding, Single, Gate };

struct DoorPlan {
    DoorType type = DoorType::None;
    std::int32_t material = -1;      // the leaves, or the gate's grille
    std::int32_t leafMaterial = -1;  // a gate's inner leaves that slide aside with it; -1 = none
    double towards = 0.0;            // a single leaf: +1 or -1 along the wall's axis
    std::vector<std::int32_t> kinds; // animation kinds chosen by the designer; empty = automatic
    SourcePlace place;
};

// A hole through the wall two rooms share, with the portal pair, door or window that fills it.
struct OpeningPlan {
    std::size_t zoneA = 0; // positions in the zone list
    std::size_t zoneB = 0;
    V2 at; // a point on the shared wall line; the opening is centred there
    double width = 0.0;
    double bottom = 0.0;
    bool bottomGiven = false; // otherwise the higher of the two floors
    double top = 0.0;
    bool topGiven = false;
    double height = 0.0;              // top = bottom + height when top is not given
    std::int32_t windowMaterial = -1; // colour-keyed material on both portals; -1 = open (material 0)
    DoorPlan door;
    SourcePlace place;
};

// The lighting and particles a zone's own table gives, kept until the level's lists take them.
struct ZoneExtras {
    bool hasLighting = false;
    ZoneLightRecord lighting;
    SourcePlace lightingPlace;
    std::vector<SourcePlace> lightPlaces;
    std::vector<ParticleSystemRecord> particles;
    std::vector<SourcePlace> particlePlaces;
};

} // namespace quarnel::mapc
