// Builds what fills an opening between two rooms: the cut in both walls, the pair of portal tiles
// (each seen and crossed from its own zone) or the two faces of a window, and the leaves of its
// door, gate or sliding door with the animation kinds that move them. The walls themselves are
// RoomBuilder's.
#pragma once

#include "mapc/core/Diagnostics.h"
#include "mapc/core/LevelPlan.h"
#include "mapc/rooms/DoorBuilder.h"
#include "mapc/rooms/FacePainter.h"
#include "mapc/rooms/SurfaceTiler.h"
#include "mapc/rooms/ZoneTiles.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace quarnel::mapc {

class OpeningBuilder {
public:
    // eyeHeight: the camera's, to check that gates lift high enough and sills are out of reach.
    // reservedKinds: animation kinds the description uses itself, never handed to a door. The
    // painter and the budget are shared with the rest of the level's surfaces.
    OpeningBuilder(const FacePainter& painter, Diagnostics& diagnostics, std::int32_t eyeHeight,
                   std::set<std::int32_t> reservedKinds, TileBudget& budget);
    virtual ~OpeningBuilder() = default;

    // One opening: its cuts into tiles[zone].cuts, its portals and door leaves into the tiles of
    // both zones, the kinds its door uses into animationKinds. Errors leave the opening out.
    void build(const std::vector<ZonePlan>& zones, const OpeningPlan& opening, std::vector<ZoneTiles>& tiles,
               std::vector<std::int32_t>& animationKinds);
    // The wall of zone on which a span of width centred at `at` lies; false after reporting at
    // place (the span named by what) when there is none or the span runs past the wall's end.
    bool findSpan(const ZonePlan& zone, V2 at, double width, const SourcePlace& place, const char* what,
                  WallSpan& span);
    // The floor under an opening (the higher of both zones'), its bottom and its top; false after
    // reporting when they do not fit between the floors and ceilings of both zones.
    bool heights(const ZonePlan& a, const ZonePlan& b, const OpeningPlan& opening, const WallSpan& span,
                 double& floor, double& bottom, double& top);
    // Adds kind and, after it, every kind it links to, each once, to animationKinds.
    static void useKind(std::int32_t kind, std::vector<std::int32_t>& animationKinds);

private:
    bool buildPortals(const ZonePlan& a, const ZonePlan& b, const OpeningPlan& opening, const WallSpan& sa,
                      const WallSpan& sb, double bottom, double top, std::vector<ZoneTiles>& tiles);
    void buildDoor(const ZonePlan& a, const ZonePlan& b, const OpeningPlan& opening, const WallSpan& span,
                   double bottom, double top, ZoneTiles& tilesA, ZoneTiles& tilesB,
                   std::vector<std::int32_t>& animationKinds);
    void addLeaf(const ZonePlan& zone, V3 end1, V3 end2, double bottom, double top, V3 away, double offset,
                 std::int32_t material, std::int32_t kind, const SourcePlace& place, ZoneTiles& tiles);
    bool claimKinds(const std::vector<std::int32_t>& kinds, const SourcePlace& place);
    // Warns at place when a window or a door leaf (named by what) of width x height is not a whole
    // number of its pictures, saying how to mend it (remedy): the engine lays textures one texel
    // per unit from the top left corner and cannot stretch them.
    void checkFit(const std::string& what, const char* remedy, const SourcePlace& place, double width,
                  double height, int textureWidth, int textureHeight);
    // The same for every leaf of a door once (both zones' leaves show the same picture).
    void checkLeavesFit(const std::vector<DoorBuilder::Leaf>& leaves, const SourcePlace& place, double height);

    const FacePainter& painter;
    Diagnostics& diagnostics;
    std::int32_t eyeHeight;
    std::set<std::int32_t> reservedKinds;
    std::set<std::int32_t> doorKinds; // kinds already moving a door
    TileBudget& budget;
};

} // namespace quarnel::mapc
