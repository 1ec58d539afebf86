// Builds the tiles of every zone from its room description: floor, walls, ceiling, the blocks
// and decals inside it, and for each opening the cut in both walls, the pair of portal tiles
// (each seen and crossed from its own zone) and the door, gate or window that fills it. Every
// surface goes through SurfaceTiler, so tiles never exceed their texture and face their zone.
#pragma once

#include "levelfile/LevelData.h"
#include "mapc/core/Diagnostics.h"
#include "mapc/core/LevelPlan.h"
#include "mapc/rooms/FacePainter.h"
#include "mapc/rooms/SurfaceTiler.h"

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
    void build(const std::vector<ZonePlan>& zones, const std::vector<OpeningPlan>& openings,
               std::vector<ZoneRecord>& out, std::vector<std::int32_t>& animationKinds,
               std::vector<std::vector<SourcePlace>>& tilePlaces);

private:
    // An opening or decal span on one wall, in that wall's texture frame (s across, t = -y).
    struct Cut {
        double s0 = 0.0;
        double s1 = 0.0;
        double bottom = 0.0;
        double top = 0.0;
        SourcePlace place;
    };
    struct ZoneTiles {
        std::vector<TileRecord> leaves, tops, floors, decals, walls, sides, outside, ceilings, portals;
        std::vector<SourcePlace> leafPlaces, portalPlaces; // per entry of leaves and portals
        std::vector<std::vector<Cut>> cuts;                // per footprint edge
        std::vector<double> topHeights;                    // per entry of tops, for the ordering
    };
    struct Span {
        std::size_t edge = 0;
        V3 end1; // the span's ends on the floor plane, y = 0
        V3 end2;
        V3 away; // outward normal of the wall
    };

    bool findSpan(const ZonePlan& zone, V2 at, double width, const SourcePlace& place, const char* what,
                  Span& span);
    void buildOpening(const std::vector<ZonePlan>& zones, const OpeningPlan& opening,
                      std::vector<ZoneTiles>& tiles, std::vector<std::int32_t>& animationKinds);
    bool openingHeights(const ZonePlan& a, const ZonePlan& b, const OpeningPlan& opening, const Span& sa,
                        double& floor, double& bottom, double& top);
    bool buildPortals(const ZonePlan& a, const ZonePlan& b, const OpeningPlan& opening, const Span& sa,
                      const Span& sb, double bottom, double top, std::vector<ZoneTiles>& tiles);
    void buildDoor(const ZonePlan& a, const ZonePlan& b, const OpeningPlan& opening, const Span& span,
                   double bottom, double top, ZoneTiles& tilesA, ZoneTiles& tilesB,
                   std::vector<std::int32_t>& animationKinds);
    void addLeaf(const ZonePlan& zone, V3 end1, V3 end2, double bottom, double top, V3 away, double offset,
                 std::int32_t material, std::int32_t kind, const SourcePlace& place, ZoneTiles& tiles);
    void buildOutsideWalls(const ZonePlan& open, const ZonePlan& tall, ZoneTiles& tiles);
    void buildRoom(const ZonePlan& zone, ZoneTiles& tiles);
    // The steps of buildRoom.
    void buildFloorAndCeiling(const ZonePlan& zone, ZoneTiles& tiles);
    void buildWall(const ZonePlan& zone, std::size_t i, ZoneTiles& tiles);
    void buildDecal(const ZonePlan& zone, const DecalPlan& decal, ZoneTiles& tiles);
    void buildBlock(const ZonePlan& zone, const BlockPlan& block, ZoneTiles& tiles);
    // Reports, once, that the level passed the tile cap at place (what made it pass).
    void checkBudget(const SourcePlace& place, const std::string& what);
    bool claimKinds(const std::vector<std::int32_t>& kinds, const SourcePlace& place);
    void useKind(std::int32_t kind, std::vector<std::int32_t>& animationKinds);

    FacePainter painter;
    Diagnostics& diagnostics;
    std::int32_t eyeHeight;
    std::set<std::int32_t> reservedKinds;
    std::set<std::int32_t> doorKinds; // kinds already moving a door
    TileBudget budget;                // shared by every surface of the level
    bool budgetReported = false;
};

} // namespace quarnel::mapc
