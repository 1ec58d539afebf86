/*
 * Builds the tile list of each zone of a level, with a parallel list of the source places they
 * come from. build first lets OpeningBuilder record cuts, portals and door leaves for all
 * openings, then tiles floors, ceilings, walls, decals and blocks room by room, and last joins the
 * separate lists in a fixed order. That order matters to the camera's floor search and to the
 * matching of tiles with places. Surfaces and openings draw on one tile budget, which is checked
 * after each opening and zone so that the error can name the step that exceeded it.
 */
#include "mapc/rooms/RoomBuilder.h"

#include "mapc/rooms/FacePainter.h"
#include "mapc/rooms/SurfaceTiler.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>

namespace quarnel::mapc {
namespace {

// Slack for comparing heights and positions along a wall, so that rounding does not turn touching
// edges into overlaps or gaps.
constexpr double Tolerance = 1e-6;
// How far in front of its wall a decal hangs.
constexpr double DecalOffset = 1.0;

// Holds when p lies at least margin to the inner side of the line through each edge, so the
// footprint has to be convex and its corners must run the way round that makes the cross product
// positive inside. Dividing by the edge length turns the product into a distance; with margin 0 a
// point exactly on an edge counts as inside.
bool inside(const std::vector<V2>& footprint, V2 p, double margin) {
    const std::size_t n = footprint.size();
    for (std::size_t i = 0; i < n; ++i) {
        const V2 a = footprint[i];
        const V2 b = footprint[(i + 1) % n];
        const V2 d = b - a;
        if (cross(d, p - a) / length(d) < margin) {
            return false;
        }
    }
    return true;
}

} // namespace

// openings keeps references to this object's own painter and budget, so its tiles count towards
// the same limit. A copy or a moved object would have openings still tied to the old one's
// members.
RoomBuilder::RoomBuilder(TextureSize size, Diagnostics& diag, std::int32_t eye,
                         std::set<std::int32_t> reserved)
    : painter(std::move(size), diag), diagnostics(diag),
      openings(painter, diag, eye, std::move(reserved), budget) {}

void RoomBuilder::checkBudget(const SourcePlace& place, const std::string& what) {
    // Once exhausted, the budget would fail every later check too; the flag keeps the report to
    // the first step that finds it so.
    if (budget.exhausted && !budgetReported) {
        budgetReported = true;
        diagnostics.error(place,
                          what + " would make the level's tiles more than " +
                              std::to_string(TileBudget::MaxLevelTiles) +
                              ", the most a level may hold; give it larger textures or make it smaller");
    }
}

void RoomBuilder::build(const std::vector<ZonePlan>& zones, const std::vector<OpeningPlan>& openingPlans,
                        std::vector<ZoneRecord>& out, std::vector<std::int32_t>& animationKinds,
                        std::vector<std::vector<SourcePlace>>& tilePlaces) {
    std::vector<ZoneTiles> tiles(zones.size());
    for (std::size_t z = 0; z < zones.size(); ++z) {
        // One list of cuts per wall, made beforehand because OpeningBuilder indexes it by edge
        // without growing it.
        tiles[z].cuts.resize(zones[z].footprint.size());
    }
    std::set<std::pair<std::size_t, std::size_t>> walledIn; // (open zone, taller zone) pairs done
    // All openings come before any room, as buildWall needs the complete list of cuts in each
    // wall.
    for (const OpeningPlan& opening : openingPlans) {
        openings.build(zones, opening, tiles, animationKinds);
        checkBudget(opening.place, "this opening");
        // Either zone may be the open one, so both directions are tried. Several openings may join
        // the same two zones, yet the outside walls are built once: insert stands last in the
        // condition and marks the pair when all else holds. Wall tops at 128 beside a ceiling at
        // 192 qualify; equal heights do not.
        for (auto [open, tall] :
             {std::pair{opening.zoneA, opening.zoneB}, std::pair{opening.zoneB, opening.zoneA}}) {
            if (zones[open].isRoom && zones[open].open && zones[tall].isRoom &&
                zones[tall].ceiling > zones[open].ceiling + Tolerance &&
                walledIn.insert({open, tall}).second) {
                buildOutsideWalls(zones[open], zones[tall], tiles[open]);
            }
        }
    }
    for (std::size_t z = 0; z < zones.size(); ++z) {
        const ZonePlan& zone = zones[z];
        // A zone without a usable footprint skips this part and contributes its raw tiles, along
        // with an empty or partly filled set of lists.
        if (zone.isRoom) {
            buildRoom(zone, tiles[z]);
            checkBudget(zone.place, "zone '" + zone.name + "'");
            for (const BlockPlan& block : zone.blocks) {
                if (block.animation != -1) {
                    OpeningBuilder::useKind(block.animation, animationKinds);
                }
            }
        }
        // Raw tiles do not pass through SurfaceTiler, so they are counted here to keep the level's
        // total right.
        budget.take(zone.rawTiles.size());
        // The last raw tile's place is used for the report when there are any; back() must not be
        // called on an empty list.
        checkBudget(zone.rawTiles.empty() ? zone.place : zone.rawTilePlaces.back(),
                    "the tiles of zone '" + zone.name + "'");
        ZoneTiles& t = tiles[z];
        ZoneRecord record;
        record.id = zone.id;
        record.skyVisible = zone.sky;
        auto append = [&record](const std::vector<TileRecord>& list) {
            record.tiles.insert(record.tiles.end(), list.begin(), list.end());
        };
        append(t.leaves);
        // Higher block tops first: the camera's floor search takes the first floor it meets.
        std::vector<std::size_t> order(t.tops.size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        // The sort is stable, so the tiles of one top stay together in the order they were cut.
        // Heights 16, 64, 16 give the order 1, 0, 2.
        std::stable_sort(order.begin(), order.end(),
                         [&t](std::size_t a, std::size_t b) { return t.topHeights[a] > t.topHeights[b]; });
        for (std::size_t i : order) {
            record.tiles.push_back(t.tops[i]);
        }
        append(t.floors);
        append(t.decals);
        append(t.walls);
        append(t.sides);
        append(t.outside);
        append(t.ceilings);
        append(t.portals);
        append(zone.rawTiles);
        // Relies on the order of the appends above: leaves first, then whatever belongs to the
        // zone as a whole, then portals, then raw tiles. With 2 leaves, 10 room tiles, 3 portals
        // and 1 raw tile, the first resize extends the 2 leaf places to 12, the inserts bring them
        // to 15 and 16, and the last resize pads the list if raw places are lacking. Moving an
        // append means changing this as well.
        std::vector<SourcePlace> places = t.leafPlaces;
        places.resize(record.tiles.size() - t.portals.size() - zone.rawTiles.size(), zone.place);
        places.insert(places.end(), t.portalPlaces.begin(), t.portalPlaces.end());
        places.insert(places.end(), zone.rawTilePlaces.begin(), zone.rawTilePlaces.end());
        places.resize(record.tiles.size(), zone.place);
        tilePlaces.push_back(std::move(places));
        out.push_back(std::move(record));
    }
}

// The engine collects a tile behind a portal when any part of it shows through the portal, draws
// all of it and leaves the rest to the depth buffer: whatever lies outside the portal's outline is
// hidden only by nearer tiles of the zones in front. Above the walls of an open room there are
// none (the sky is drawn without depth), so the ceiling and walls of a taller room beside it would
// show above its walls. Seen from the open room, that room's walls therefore get their outside,
// from the open room's wall tops up to the taller room's ceiling, as tiles of the open room.
void RoomBuilder::buildOutsideWalls(const ZonePlan& open, const ZonePlan& tall, ZoneTiles& tiles) {
    const std::size_t n = tall.footprint.size();
    for (std::size_t i = 0; i < n; ++i) {
        const V2 p = tall.footprint[i];
        const V2 q = tall.footprint[(i + 1) % n];
        const V3 normal = outward(p, q);
        // Only the walls whose outside some part of the open room looks at.
        bool seen = false;
        for (V2 c : open.footprint) {
            // One corner of the open room more than half a unit in front of the wall's outer face
            // is enough. A wall in line with the open room's edge, with its corners at distance 0,
            // is not looked at from there.
            seen = seen || dot(V2{normal.x, normal.z}, c - p) > 0.5;
        }
        const FacePlan& face = tall.wallFaces[i];
        int width = 0, height = 0;
        // The taller room's own wall reports what is wrong with its material.
        if (!seen || !painter.quietTextureOf(face, width, height)) {
            continue;
        }
        // Taken at each corner, because the taller room's floor may slope or lie above the open
        // room's wall tops. With wall tops at 128, a floor at 0 and a ceiling at 192, the added
        // piece covers 128 to 192.
        const double bottomP = std::max(open.ceiling, tall.floor.at(p));
        const double bottomQ = std::max(open.ceiling, tall.floor.at(q));
        if (tall.ceiling <= std::min(bottomP, bottomQ) + Tolerance) {
            continue;
        }
        const std::vector<V3> polygon = {lift(p, bottomP), lift(q, bottomQ), lift(q, tall.ceiling),
                                         lift(p, tall.ceiling)};
        // The reversed normal makes the tiles face outwards, and open.id puts them in the zone
        // from which they are seen. They use the same face as the inside of the wall.
        SurfaceTiler::tile(polygon, -normal, FacePainter::flipped(SurfaceTiler::wallFrame(-normal), face),
                           width, height, FacePainter::prototype(2, face, open.id), true, tiles.outside,
                           budget);
    }
}

// The order of these steps does not decide the order of the tiles in the record: each kind of
// surface goes to its own list, which build joins later.
void RoomBuilder::buildRoom(const ZonePlan& zone, ZoneTiles& tiles) {
    buildFloorAndCeiling(zone, tiles);
    for (std::size_t i = 0; i < zone.footprint.size(); ++i) {
        buildWall(zone, i, tiles);
    }
    for (const DecalPlan& decal : zone.decals) {
        buildDecal(zone, decal, tiles);
    }
    for (const BlockPlan& block : zone.blocks) {
        buildBlock(zone, block, tiles);
    }
}

void RoomBuilder::buildFloorAndCeiling(const ZonePlan& zone, ZoneTiles& tiles) {
    const std::vector<V2>& footprint = zone.footprint;
    int width = 0, height = 0;
    // Floor: the footprint on the floor plane, seen from above.
    if (painter.textureOf(zone.floorFace, zone.place, "the floor of zone '" + zone.name + "'", width,
                          height)) {
        std::vector<V3> polygon;
        for (V2 p : footprint) {
            polygon.push_back(lift(p, zone.floor.at(p)));
        }
        // The normal of a plane that rises by slopeX per unit of x and slopeZ per unit of z. A
        // level floor gives (0, 1, 0).
        const V3 up = normalized(V3{-zone.floor.slopeX, 1.0, -zone.floor.slopeZ});
        // tile takes the direction away from the viewer, so a floor passes -up and the ceiling
        // below passes up, while both take their texture frame from up.
        SurfaceTiler::tile(polygon, -up, FacePainter::flipped(SurfaceTiler::flatFrame(up), zone.floorFace),
                           width, height, FacePainter::prototype(1, zone.floorFace, zone.id), true,
                           tiles.floors, budget);
    }
    // Ceiling, seen from below.
    if (!zone.open && painter.textureOf(zone.ceilingFace, zone.place,
                                        "the ceiling of zone '" + zone.name + "'", width, height)) {
        std::vector<V3> polygon;
        for (V2 p : footprint) {
            polygon.push_back(lift(p, zone.ceiling));
        }
        const V3 up{0.0, 1.0, 0.0};
        SurfaceTiler::tile(polygon, up, FacePainter::flipped(SurfaceTiler::flatFrame(up), zone.ceilingFace),
                           width, height, FacePainter::prototype(2, zone.ceilingFace, zone.id), true,
                           tiles.ceilings, budget);
    }
}

// Wall i, from corner i to the next, cut around its openings into vertical strips.
void RoomBuilder::buildWall(const ZonePlan& zone, std::size_t i, ZoneTiles& tiles) {
    const std::vector<V2>& footprint = zone.footprint;
    const std::size_t n = footprint.size();
    const V2 p = footprint[i];
    const V2 q = footprint[(i + 1) % n];
    const FacePlan& face = zone.wallFaces[i];
    int width = 0, height = 0;
    if (!painter.textureOf(face, zone.place, "wall " + std::to_string(i) + " of zone '" + zone.name + "'",
                           width, height)) {
        return;
    }
    const V3 away = outward(p, q);
    const TextureFrame base = SurfaceTiler::wallFrame(away);
    const V3 u = base.u;
    // Positions are measured along u, the same axis the cuts were recorded in. u may run against
    // the direction from p to q, so sp can be the larger of the two.
    const double sp = dot(lift(p, 0.0), u);
    const double sq = dot(lift(q, 0.0), u);
    const double hp = zone.floor.at(p);
    const double hq = zone.floor.at(q);
    // The wall point at texel column s, on the line from p to q.
    auto at = [&](double s, double y) {
        // k goes from 0 at p to 1 at q whichever way u runs: with sp 0 and sq -256, the column -64
        // gives 0.25. The wall must have some length, or this divides by zero.
        const double k = (s - sp) / (sq - sp);
        return V3{p.x + (q.x - p.x) * k, y, p.z + (q.z - p.z) * k};
    };
    // The wall's lower edge follows the floor in a straight line: between 0 at p and 16 at q it is
    // 8 halfway.
    auto floorAt = [&](double s) { return hp + (hq - hp) * (s - sp) / (sq - sp); };
    std::vector<WallCut> cuts = tiles.cuts[i];
    // The loop below moves the cursor in one direction, so the cuts must come in order of their
    // start, whatever order the openings were given in. A copy is sorted; the zone's own list
    // stays as it was.
    std::sort(cuts.begin(), cuts.end(), [](const WallCut& x, const WallCut& y) { return x.s0 < y.s0; });
    const double sLow = std::min(sp, sq);
    const double sHigh = std::max(sp, sq);
    const TileRecord proto = FacePainter::prototype(2, face, zone.id);
    // The strips share one frame, so the picture runs on across them as if the wall were whole.
    const TextureFrame frame = FacePainter::flipped(base, face);
    auto strip = [&](double s0, double s1, double y0low, double y1low, double yTop) {
        // y0low and y1low: the strip's lower edge at s0 and s1; yTop: its upper edge.
        if (s1 - s0 < 0.01) {
            return;
        }
        const std::vector<V3> polygon = {at(s0, y0low), at(s1, y1low), at(s1, yTop), at(s0, yTop)};
        SurfaceTiler::tile(polygon, away, frame, width, height, proto, true, tiles.walls, budget);
    };
    double cursor = sLow;
    for (std::size_t c = 0; c < cuts.size(); ++c) {
        const WallCut& cut = cuts[c];
        // The later of two overlapping openings is passed over and the cursor stays put, so this
        // wall is tiled as though that cut did not exist. Cuts that merely touch are allowed.
        if (cut.s0 < cursor - Tolerance) {
            diagnostics.error(cut.place, "this opening overlaps another one in the same wall of zone '" +
                                             zone.name + "'");
            continue;
        }
        // Three pieces per cut: the full wall before it, the part below it and the part above it.
        // On a wall from 0 to 256 with its ceiling at 128, a cut from 68 to 132 with bottom 24 and
        // top 96 gives 0 to 68 at full height, then 0 to 24 and 96 to 128 between 68 and 132.
        strip(cursor, cut.s0, floorAt(cursor), floorAt(cut.s0), zone.ceiling);
        strip(cut.s0, cut.s1, floorAt(cut.s0), floorAt(cut.s1), cut.bottom);
        strip(cut.s0, cut.s1, cut.top, cut.top, zone.ceiling);
        cursor = cut.s1;
    }
    // What remains after the last cut, 132 to 256 in that example. Without cuts the cursor is
    // still at sLow and this is the whole wall.
    strip(cursor, sHigh, floorAt(cursor), floorAt(sHigh), zone.ceiling);
}

// A decal one unit in front of its wall.
void RoomBuilder::buildDecal(const ZonePlan& zone, const DecalPlan& decal, ZoneTiles& tiles) {
    int width = 0, height = 0;
    WallSpan span;
    // The decal has to fit on one wall by the same rules as an opening; findSpan has already
    // reported it if it does not.
    if (!openings.findSpan(zone, decal.at, decal.width, decal.place, "decal", span)) {
        return;
    }
    if (decal.top <= decal.bottom) {
        diagnostics.error(decal.place, "decal needs a top above its bottom");
        return;
    }
    if (!painter.textureOf(decal.face, decal.place, "the decal", width, height)) {
        return;
    }
    // The wall's direction points out of the room, so the offset is negated to bring the decal
    // inside. In the wall's own plane the two would compete in the depth buffer.
    const V3 shift = span.away * -DecalOffset;
    const std::vector<V3> corners = {V3{span.end1.x, decal.bottom, span.end1.z} + shift,
                                     V3{span.end2.x, decal.bottom, span.end2.z} + shift,
                                     V3{span.end2.x, decal.top, span.end2.z} + shift,
                                     V3{span.end1.x, decal.top, span.end1.z} + shift};
    // Anchored, so the picture begins at the decal's corner wherever it hangs, unlike the wall
    // behind it, which follows the world's grid.
    SurfaceTiler::tile(corners, span.away,
                       FacePainter::anchored(SurfaceTiler::wallFrame(span.away), decal.face, corners), width,
                       height, FacePainter::prototype(2, decal.face, zone.id), true, tiles.decals, budget);
}

void RoomBuilder::buildBlock(const ZonePlan& zone, const BlockPlan& block, ZoneTiles& tiles) {
    const bool animated = block.animation != -1;
    const std::size_t n = block.footprint.size();
    int width = 0, height = 0;
    auto topAt = [&](V2 p) { return block.topAtCeiling ? zone.ceiling : block.top.at(p); };
    // The top may slope, so each corner is tested, and all of them before any tile is made: a
    // refused block leaves nothing behind.
    for (V2 p : block.footprint) {
        if (topAt(p) <= block.bottom + Tolerance) {
            diagnostics.error(block.place, "the block's top lies at or below its bottom at " + pointText(p));
            return;
        }
    }
    // A moving block is an object: its texture starts afresh at each face's corner. Blocks that
    // stand still share the world's texture grid, so neighbouring faces and the room line up.
    auto frameOf = [animated](const TextureFrame& base, const FacePlan& face,
                              const std::vector<V3>& corners) {
        return animated ? FacePainter::anchored(base, face, corners) : FacePainter::flipped(base, face);
    };
    // Works on a copy of the prototype. A block that stands still passes on its -1, which is the
    // value for no animation.
    auto withAnimation = [&](TileRecord tile) {
        tile.animationId = block.animation;
        return tile;
    };
    // A top that meets the ceiling cannot be seen and gets no tiles, just as a bottom resting on
    // the floor gets none further down.
    if (!block.topAtCeiling &&
        painter.textureOf(block.topFace, block.place, "the block's top", width, height)) {
        std::vector<V3> polygon;
        // Starts below any real height so that the first corner replaces it.
        double highest = -1e300;
        for (V2 p : block.footprint) {
            polygon.push_back(lift(p, topAt(p)));
            highest = std::max(highest, topAt(p));
        }
        const V3 up = normalized(V3{-block.top.slopeX, 1.0, -block.top.slopeZ});
        // A block that stands still gets the same prototype number for its top as the room's
        // floor; a moving one gets that of walls and ceilings.
        SurfaceTiler::tile(polygon, -up, frameOf(SurfaceTiler::flatFrame(up), block.topFace, polygon), width,
                           height,
                           withAnimation(FacePainter::prototype(animated ? 2 : 1, block.topFace, zone.id)),
                           true, tiles.tops, budget);
        // Each tile of this top gets the height of its highest corner, in step with tops. build
        // sorts by these values, so the two lists must stay equally long.
        tiles.topHeights.resize(tiles.tops.size(), highest);
    }
    if (!block.bottomOnFloor &&
        painter.textureOf(block.bottomFace, block.place, "the block's bottom", width, height)) {
        std::vector<V3> polygon;
        for (V2 p : block.footprint) {
            polygon.push_back(lift(p, block.bottom));
        }
        const V3 up{0.0, 1.0, 0.0};
        SurfaceTiler::tile(polygon, up, frameOf(SurfaceTiler::flatFrame(up), block.bottomFace, polygon),
                           width, height, withAnimation(FacePainter::prototype(2, block.bottomFace, zone.id)),
                           true, tiles.sides, budget);
    }
    if (!painter.textureOf(block.sideFace, block.place, "the block's sides", width, height)) {
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const V2 p = block.footprint[i];
        const V2 q = block.footprint[(i + 1) % n];
        const V3 normal = outward(p, q);
        // A side that lies on the room's boundary can never be seen from inside.
        const V2 mid = (p + q) * 0.5;
        // Steps half a unit outwards from the middle of the side. For a side on the room's wall
        // that point lies 0.5 outside and the side is skipped; 10 units from the wall it is still
        // 9.5 inside and the side is kept. Moving blocks keep all their sides, since they may
        // leave the wall.
        if (!animated && !inside(zone.footprint, mid + V2{normal.x, normal.z} * 0.5, 0.0)) {
            continue;
        }
        const std::vector<V3> polygon = {lift(p, block.bottom), lift(q, block.bottom), lift(q, topAt(q)),
                                         lift(p, topAt(p))};
        // Seen from outside the block, so the direction away from the viewer is the reversed
        // normal, the opposite of a room's wall.
        SurfaceTiler::tile(polygon, -normal,
                           frameOf(SurfaceTiler::wallFrame(-normal), block.sideFace, polygon), width, height,
                           withAnimation(FacePainter::prototype(2, block.sideFace, zone.id)), true,
                           tiles.sides, budget);
    }
}

} // namespace quarnel::mapc
