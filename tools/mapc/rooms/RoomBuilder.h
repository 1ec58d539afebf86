// Builds the tiles of every zone from its room description: floor, walls (cut around the
// openings OpeningBuilder fills), ceiling, the blocks and decals inside it, and the outside of a
// taller room seen over an open one; then puts each zone's tiles in the order the engine needs.
// Every surface goes through SurfaceTiler, so tiles never exceed their texture and face their zone.
#pragma once

#include "levelfile/LevelData.h"
#include "mapc/core/Diagnostics.h"
#include "mapc/core/LevelPlan.h"
#include "mapc/rooms/FacePainter.h"
#include "mapc/rooms/OpeningBuilder.h"
#include "mapc/rooms/SurfaceTiler.h"
#include "mapc/rooms/ZoneTiles.h"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace quarnel::mapc {

class RoomBuilder {
public:
    using TextureSize = FacePainter::TextureSize;

    // eyeHeight: the camera's, to check that gates lift high enough. reservedKinds: animation
    // kinds the description uses itself, never handed to a door.
    RoomBuilder(TextureSize textureSize, Diagnostics& diagnostics, std::int32_t eyeHeight,
                std::set<std::int32_t> reservedKinds);
    virtual ~RoomBuilder() = default;

    // LevelAssembler: one zone record per plan, in order. Tiles come in this order: door leaves
    // (so the camera meets a closed door before the portal behind it), block tops from the
    // highest down and then the floor (the camera stands on the first floor below it), decals,
    // walls, block sides and bottoms, the outside of taller rooms next to an open one, ceiling,
    // portals, and last the raw tiles. animationKinds
    // receives the kinds the built tiles name with their linked partners, in order of first use;
    // tilePlaces, per zone and tile, what made it: the opening of a portal, the door of a leaf,
    // the zone of what the zone's own table builds, a raw tile where it is written.
    void build(const std::vector<ZonePlan>& zones, const std::vector<OpeningPlan>& openingPlans,
               std::vector<ZoneRecord>& out, std::vector<std::int32_t>& animationKinds,
               std::vector<std::vector<SourcePlace>>& tilePlaces);

private:
    void buildOutsideWalls(const ZonePlan& open, const ZonePlan& tall, ZoneTiles& tiles);
    void buildRoom(const ZonePlan& zone, ZoneTiles& tiles);
    // The steps of buildRoom.
    void buildFloorAndCeiling(const ZonePlan& zone, ZoneTiles& tiles);
    void buildWall(const ZonePlan& zone, std::size_t i, ZoneTiles& tiles);
    void buildDecal(const ZonePlan& zone, const DecalPlan& decal, ZoneTiles& tiles);
    void buildBlock(const ZonePlan& zone, const BlockPlan& block, ZoneTiles& tiles);
    // Reports, once, that the level passed the tile cap at place (what made it pass).
    void checkBudget(const SourcePlace& place, const std::string& what);

    FacePainter painter;
    Diagnostics& diagnostics;
    TileBudget budget; // shared by every surface of the level
    bool budgetReported = false;
    OpeningBuilder openings; // uses painter and budget, so it comes after them
};

} // namespace quarnel::mapc
