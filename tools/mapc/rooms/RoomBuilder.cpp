/*
 * Turns planned zones and openings into the tile records of a level. Openings are handled first:
 * they add portals and door leaves and record cuts, which the walls then leave free when the rooms
 * are built. Each zone gathers its tiles in separate lists that are joined at the end in a fixed
 * order, together with a parallel list of source places for messages. The tile budget and the set
 * of kinds claimed by doors are shared by all zones, so earlier openings get the first choice of
 * door programs. Problems go to the diagnostics and the work continues, so one run can report
 * several.
 */
#include "mapc/rooms/RoomBuilder.h"

#include "mapc/rooms/AnimationKinds.h"
#include "mapc/rooms/DoorBuilder.h"
#include "mapc/rooms/FacePainter.h"
#include "mapc/rooms/SurfaceTiler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>
#include <tuple>

namespace quarnel::mapc {
namespace {

constexpr double Tolerance = 1e-6;
// How far in front of its wall a decal hangs.
constexpr double DecalOffset = 1.0;

V3 lift(V2 p, double y) {
    return {p.x, y, p.z};
}

// Outward normal of a counter-clockwise footprint's edge p -> q.
V3 outward(V2 p, V2 q) {
    // For an edge from (0, 0) to (10, 0) the result is (0, 0, -1), with the footprint lying on the
    // side of positive z.
    const V2 d = q - p;
    return normalized(V3{d.z, 0.0, -d.x});
}

std::string point(V2 p) {
    return "(" + number(p.x) + ", " + number(p.z) + ")";
}

bool inside(const std::vector<V2>& footprint, V2 p, double margin) {
    const std::size_t n = footprint.size();
    for (std::size_t i = 0; i < n; ++i) {
        const V2 a = footprint[i];
        const V2 b = footprint[(i + 1) % n];
        const V2 d = b - a;
        // The quotient is the signed distance from the edge's line, positive on the inner side.
        // Testing against whole lines rather than edges suits convex footprints. A margin of 0
        // accepts points on the boundary.
        if (cross(d, p - a) / length(d) < margin) {
            return false;
        }
    }
    return true;
}

} // namespace

RoomBuilder::RoomBuilder(TextureSize size, Diagnostics& diag, std::int32_t eye,
                         std::set<std::int32_t> reserved)
    : painter(std::move(size), diag), diagnostics(diag), eyeHeight(eye), reservedKinds(std::move(reserved)) {}

// Adds a kind and everything it starts, directly or through further links, to the list of kinds in
// use.
void RoomBuilder::useKind(std::int32_t kind, std::vector<std::int32_t>& animationKinds) {
    std::vector<std::int32_t> pending = {kind};
    while (!pending.empty()) {
        const std::int32_t next = pending.back();
        pending.pop_back();
        // This check also ends cycles. Two sliding kinds that link to each other are added once
        // each, and the second visit to the first one stops here.
        if (std::find(animationKinds.begin(), animationKinds.end(), next) != animationKinds.end()) {
            continue;
        }
        animationKinds.push_back(next);
        const AnimationKinds::Kind described = AnimationKinds::describe(next);
        // Pushed in reverse because the stack gives back the last one first; links 7 and 8 are
        // thus visited as 7, then 8.
        for (auto it = described.links.rbegin(); it != described.links.rend(); ++it) {
            pending.push_back(*it);
        }
    }
}

// All kinds are checked before any is stored, so a refused door claims nothing and leaves the set
// as it was.
bool RoomBuilder::claimKinds(const std::vector<std::int32_t>& kinds, const SourcePlace& place) {
    for (std::int32_t kind : kinds) {
        if (doorKinds.count(kind) != 0) {
            diagnostics.error(place,
                              "animation kind " + std::to_string(kind) +
                                  " already moves another door; doors that share a kind open together");
            return false;
        }
    }
    doorKinds.insert(kinds.begin(), kinds.end());
    return true;
}

void RoomBuilder::checkBudget(const SourcePlace& place, const std::string& what) {
    // The flag keeps this to one message per builder. Because the check follows each opening, room
    // and set of raw tiles, the message names the item that used up the budget.
    if (budget.exhausted && !budgetReported) {
        budgetReported = true;
        diagnostics.error(place,
                          what + " would make the level's tiles more than " +
                              std::to_string(TileBudget::MaxLevelTiles) +
                              ", the most a level may hold; give it larger textures or make it smaller");
    }
}

void RoomBuilder::build(const std::vector<ZonePlan>& zones, const std::vector<OpeningPlan>& openings,
                        std::vector<ZoneRecord>& out, std::vector<std::int32_t>& animationKinds,
                        std::vector<std::vector<SourcePlace>>& tilePlaces) {
    std::vector<ZoneTiles> tiles(zones.size());
    for (std::size_t z = 0; z < zones.size(); ++z) {
        // One list of cuts per footprint edge; edge i runs from corner i to the next one.
        tiles[z].cuts.resize(zones[z].footprint.size());
    }
    std::set<std::pair<std::size_t, std::size_t>> walledIn; // (open zone, taller zone) pairs done
    for (const OpeningPlan& opening : openings) {
        buildOpening(zones, opening, tiles, animationKinds);
        checkBudget(opening.place, "this opening");
        // Either zone may be the open one, so the pair is tried both ways round.
        for (auto [open, tall] :
             {std::pair{opening.zoneA, opening.zoneB}, std::pair{opening.zoneB, opening.zoneA}}) {
            // The insert stands last so that a pair is recorded only when it really needs walls.
            // Several openings between the same two zones then produce the outside walls once.
            if (zones[open].isRoom && zones[open].open && zones[tall].isRoom &&
                zones[tall].ceiling > zones[open].ceiling + Tolerance &&
                walledIn.insert({open, tall}).second) {
                buildOutsideWalls(zones[open], zones[tall], tiles[open]);
            }
        }
    }
    // This loop must follow all openings: buildWall reads the cuts of both zones, and an opening
    // recorded later would find its wall already closed.
    for (std::size_t z = 0; z < zones.size(); ++z) {
        const ZonePlan& zone = zones[z];
        if (zone.isRoom) {
            buildRoom(zone, tiles[z]);
            checkBudget(zone.place, "zone '" + zone.name + "'");
            for (const BlockPlan& block : zone.blocks) {
                if (block.animation != -1) {
                    // Adds the linked kinds as well, since they start together with the block's
                    // own.
                    useKind(block.animation, animationKinds);
                }
            }
        }
        // Raw tiles are copied without passing through the tiler, so they are counted against the
        // budget here.
        budget.take(zone.rawTiles.size());
        checkBudget(zone.rawTiles.empty() ? zone.place : zone.rawTilePlaces.back(),
                    "the tiles of zone '" + zone.name + "'");
        ZoneTiles& t = tiles[z];
        ZoneRecord record;
        record.id = zone.id;
        record.skyVisible = zone.sky;
        auto append = [&record](const std::vector<TileRecord>& list) {
            record.tiles.insert(record.tiles.end(), list.begin(), list.end());
        };
        // Leaves have to come first because the list of places below begins with theirs.
        append(t.leaves);
        // Higher block tops first: the camera's floor search takes the first floor it meets.
        std::vector<std::size_t> order(t.tops.size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        // A sloped top counts with its highest corner. Tops of equal height keep the order in
        // which their blocks were built.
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
        // Places must match the tiles index by index. With 2 leaves, 10 tiles from the middle
        // lists, 1 portal and 3 raw tiles, the list starts with 2 places, is filled with the
        // zone's place up to 12, and grows to 13 and then 16. The last resize keeps the lengths
        // equal even if the raw places do not match the raw tiles in number.
        std::vector<SourcePlace> places = t.leafPlaces;
        places.resize(record.tiles.size() - t.portals.size() - zone.rawTiles.size(), zone.place);
        places.insert(places.end(), t.portalPlaces.begin(), t.portalPlaces.end());
        places.insert(places.end(), zone.rawTilePlaces.begin(), zone.rawTilePlaces.end());
        places.resize(record.tiles.size(), zone.place);
        tilePlaces.push_back(std::move(places));
        out.push_back(std::move(record));
    }
}

// Finds the wall that a point lies on and the stretch of the given width centred there. The ends
// are returned at y = 0, so callers supply the heights themselves.
bool RoomBuilder::findSpan(const ZonePlan& zone, V2 at, double width, const SourcePlace& place,
                           const char* what, Span& span) {
    if (!zone.isRoom) {
        diagnostics.error(place, std::string(what) + " needs walls, but zone '" + zone.name +
                                     "' has no box or polygon to build them from");
        return false;
    }
    const std::size_t n = zone.footprint.size();
    for (std::size_t i = 0; i < n; ++i) {
        const V2 p = zone.footprint[i];
        const V2 q = zone.footprint[(i + 1) % n];
        const double len = length(q - p);
        const V2 dir = (q - p) * (1.0 / len);
        // Splits the position into a distance along the wall and one beside it. On a wall from (0,
        // 0) to (400, 0), the point (100, 0) with width 80 gives along 100 and a span from 60 to
        // 140.
        const double along = dot(at - p, dir);
        const double off = std::fabs(cross(dir, at - p));
        // The point may miss the wall by half a unit. The span is then built on the wall's own
        // line, not through the given point.
        if (off > 0.5 || along < -0.5 || along > len + 0.5) {
            continue;
        }
        const double first = along - width / 2.0;
        const double last = along + width / 2.0;
        // The first wall near the point decides; if the span does not fit there, the following
        // walls are not tried.
        if (first < -Tolerance || last > len + Tolerance) {
            diagnostics.error(place, std::string(what) + " of width " + number(width) + " at " + point(at) +
                                         " runs past the end of the wall of zone '" + zone.name + "' from " +
                                         point(p) + " to " + point(q));
            return false;
        }
        span.edge = i;
        span.end1 = lift(p + dir * first, 0.0);
        span.end2 = lift(p + dir * last, 0.0);
        span.away = outward(p, q);
        return true;
    }
    diagnostics.error(place, std::string(what) + " at " + point(at) + " lies on no wall of zone '" +
                                 zone.name + "'");
    return false;
}

void RoomBuilder::buildOpening(const std::vector<ZonePlan>& zones, const OpeningPlan& opening,
                               std::vector<ZoneTiles>& tiles, std::vector<std::int32_t>& animationKinds) {
    const ZonePlan& a = zones[opening.zoneA];
    const ZonePlan& b = zones[opening.zoneB];
    if (opening.width <= 0.0) {
        diagnostics.error(opening.place, "opening width must be positive");
        return;
    }
    Span sa, sb;
    // Both searches run before either result is tested, so faults in both zones are reported
    // together.
    const bool foundA = findSpan(a, opening.at, opening.width, opening.place, "opening", sa);
    const bool foundB = findSpan(b, opening.at, opening.width, opening.place, "opening", sb);
    if (!foundA || !foundB) {
        return;
    }
    // The outward normals of two rooms that meet at a wall are opposite, giving a product of -1.
    // The limit allows about 0.8 degrees of difference.
    if (dot(sa.away, sb.away) > -0.9999) {
        diagnostics.error(opening.place, "the walls of zones '" + a.name + "' and '" + b.name + "' at " +
                                             point(opening.at) + " do not face each other");
        return;
    }
    double floor = 0.0, bottom = 0.0, top = 0.0;
    if (!openingHeights(a, b, opening, sa, floor, bottom, top)) {
        return;
    }

    // The cut in each wall, in that wall's frame.
    for (auto [zone, span] : {std::pair{opening.zoneA, &sa}, std::pair{opening.zoneB, &sb}}) {
        // Each wall has its own u direction, which may run against the order of the span's ends,
        // hence the minimum and maximum. buildWall measures the wall's corners in this same frame
        // before flips, which makes the numbers comparable.
        const TextureFrame frame = SurfaceTiler::wallFrame(span->away);
        const double s1 = dot(sa.end1, frame.u);
        const double s2 = dot(sa.end2, frame.u);
        tiles[zone].cuts[span->edge].push_back(
            {std::min(s1, s2), std::max(s1, s2), bottom, top, opening.place});
    }

    const bool window = opening.windowMaterial >= 0;
    if (!buildPortals(a, b, opening, sa, sb, bottom, top, tiles)) {
        return;
    }
    if (window && opening.windowMaterial == 0) {
        diagnostics.warning(opening.place,
                            "the window shows material 0, which the engine never draws on portals");
    }
    // For an eye height of 160 above a floor at 0, sills below 161 get this warning. The window is
    // built all the same.
    if (window && bottom < double(eyeHeight) + 1.0 + floor) {
        diagnostics.warning(opening.place,
                            "the window's sill (" + number(bottom) +
                                ") is within reach of the eye: the camera can walk through it");
    }
    if (opening.door.type != DoorType::None) {
        if (window) {
            diagnostics.error(opening.door.place, "an opening holds either a window or a door, not both");
            return;
        }
        // Only the first zone's span is passed on; buildDoor reverses its direction for the second
        // zone.
        buildDoor(a, b, opening, sa, bottom, top, tiles[opening.zoneA], tiles[opening.zoneB], animationKinds);
    }
}

// The floor under an opening (the higher of both zones'), its bottom and its top, checked
// against the floors and ceilings of both zones.
bool RoomBuilder::openingHeights(const ZonePlan& a, const ZonePlan& b, const OpeningPlan& opening,
                                 const Span& sa, double& floor, double& bottom, double& top) {
    const V2 e1{sa.end1.x, sa.end1.z};
    const V2 e2{sa.end2.x, sa.end2.z};
    // The highest of four heights, both zones at both ends. If one floor is level at 0 and the
    // other climbs from 10 to 30 across the opening, the result is 30.
    floor = std::max({a.floor.at(e1), a.floor.at(e2), b.floor.at(e1), b.floor.at(e2)});
    // Without a given bottom the opening stands on that floor. An explicit bottom may lie higher,
    // as for a window, but not lower.
    bottom = opening.bottomGiven ? opening.bottom : floor;
    if (bottom < floor - Tolerance) {
        diagnostics.error(opening.place, "opening bottom " + number(bottom) + " lies below the floor (" +
                                             number(floor) + ") of a zone it joins");
        return false;
    }
    // An explicit top wins over the height. A bottom of 30 and a height of 200 give 230, which a
    // zone with its ceiling at 220 then refuses.
    top = opening.topGiven ? opening.top : bottom + opening.height;
    if (top <= bottom + Tolerance) {
        diagnostics.error(opening.place, "opening needs a top above its bottom " + number(bottom) +
                                             " (give top or a positive height)");
        return false;
    }
    for (const ZonePlan* zone : {&a, &b}) {
        if (top > zone->ceiling + Tolerance) {
            diagnostics.error(opening.place, "opening top " + number(top) + " rises above the " +
                                                 (zone->open ? "walls (" : "ceiling (") +
                                                 number(zone->ceiling) + ") of zone '" + zone->name + "'");
            return false;
        }
    }
    return true;
}

// The portal pair of an opening, one in each zone, or the two faces of its window. False when
// their material has no texture (reported).
bool RoomBuilder::buildPortals(const ZonePlan& a, const ZonePlan& b, const OpeningPlan& opening,
                               const Span& sa, const Span& sb, double bottom, double top,
                               std::vector<ZoneTiles>& tiles) {
    const bool window = opening.windowMaterial >= 0;
    // The portal pair: one polygon, wound once for each side.
    const std::vector<V3> corners = {V3{sa.end1.x, bottom, sa.end1.z}, V3{sa.end2.x, bottom, sa.end2.z},
                                     V3{sa.end2.x, top, sa.end2.z}, V3{sa.end1.x, top, sa.end1.z}};
    FacePlan face;
    // Portals without a window carry material 0, so that material needs a texture for any plain
    // opening to be built.
    face.material = window ? opening.windowMaterial : 0;
    int width = 0, height = 0;
    if (!painter.textureOf(face, opening.place, window ? "the window" : "open portals (material 0)", width,
                           height)) {
        return false;
    }
    // Both sides share one texture frame, so the two portals of a window cut into the same pieces.
    const TextureFrame frame = FacePainter::anchored(SurfaceTiler::wallFrame(sa.away), FacePlan{}, corners);
    for (auto [zone, other, span] : {std::tuple{&a, &b, &sa}, std::tuple{&b, &a, &sb}}) {
        TileRecord portal = FacePainter::prototype(3, face, zone->id);
        // Each portal belongs to one zone and leads to the other, which is why the loop visits the
        // zones in both orders.
        portal.targetZone = other->id;
        ZoneTiles& target = tiles[zone == &a ? opening.zoneA : opening.zoneB];
        SurfaceTiler::tile(corners, span->away, frame, width, height, portal, window, target.portals, budget);
        // The tiler may add any number of pieces. Growing the places to the same length gives just
        // the new pieces this opening's place and keeps the earlier entries.
        target.portalPlaces.resize(target.portals.size(), opening.place);
    }
    return true;
}

// Adds one leaf to one zone, as a polygon facing that zone and moved outwards from it by the
// offset.
void RoomBuilder::addLeaf(const ZonePlan& zone, V3 end1, V3 end2, double bottom, double top, V3 away,
                          double offset, std::int32_t material, std::int32_t kind, const SourcePlace& place,
                          ZoneTiles& tiles) {
    const V3 shift = away * offset;
    const std::vector<V3> corners = {V3{end1.x, bottom, end1.z} + shift, V3{end2.x, bottom, end2.z} + shift,
                                     V3{end2.x, top, end2.z} + shift, V3{end1.x, top, end1.z} + shift};
    FacePlan face;
    face.material = material;
    int width = 0, height = 0;
    if (!painter.textureOf(face, place, "the door", width, height)) {
        return;
    }
    TileRecord leaf = FacePainter::prototype(2, face, zone.id);
    // The prototype has no animation; this kind is what makes the pieces of the leaf move.
    leaf.animationId = kind;
    // The texture is anchored to the leaf's own corner rather than to the world, so it starts
    // afresh on every leaf.
    SurfaceTiler::tile(corners, away, FacePainter::anchored(SurfaceTiler::wallFrame(away), face, corners),
                       width, height, leaf, true, tiles.leaves, budget);
    // Extends the places to the new pieces, keeping one entry per leaf tile as build expects.
    tiles.leafPlaces.resize(tiles.leaves.size(), place);
}

void RoomBuilder::buildDoor(const ZonePlan& a, const ZonePlan& b, const OpeningPlan& opening,
                            const Span& span, double bottom, double top, ZoneTiles& tilesA, ZoneTiles& tilesB,
                            std::vector<std::int32_t>& animationKinds) {
    const DoorPlan& door = opening.door;
    const SourcePlace& place = door.place.line > 0 ? door.place : opening.place;
    // A kind is free when no earlier door has claimed it and it is not among the reserved kinds
    // given to the constructor.
    const auto isFree = [this](std::int32_t kind) {
        return doorKinds.count(kind) == 0 && reservedKinds.count(kind) == 0;
    };
    DoorBuilder::Plan plan;
    if (!DoorBuilder(diagnostics, eyeHeight).plan(door, place, span.end1, span.end2, isFree, plan)) {
        return;
    }
    // Claiming comes before any tile is added, so a door whose kinds are taken leaves no leaves
    // behind.
    if (!claimKinds(plan.claimed, place)) {
        return;
    }
    // Both zones get their own copy of every leaf, seen from their side. With the wall at z = 0
    // and the first zone at positive z, an offset of 1 puts that zone's copy at z = -1 and the
    // other zone's at z = 1.
    for (const DoorBuilder::Leaf& leaf : plan.leaves) {
        addLeaf(a, leaf.from, leaf.to, bottom, top, span.away, leaf.offset, leaf.material, leaf.kind, place,
                tilesA);
        addLeaf(b, leaf.from, leaf.to, bottom, top, -span.away, leaf.offset, leaf.material, leaf.kind, place,
                tilesB);
    }
    // The partners are included even where no leaf uses them, because the engine starts them along
    // with the leaf's kind.
    for (std::int32_t kind : plan.claimed) {
        useKind(kind, animationKinds);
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
            // Measures how far a corner of the open room lies in front of the wall. If the taller
            // room spans x from 0 to 100 and the open one 100 to 300, the wall at x = 100 sees a
            // corner 200 ahead and is kept; the wall at x = 0 has every corner behind it and is
            // left out.
            seen = seen || dot(V2{normal.x, normal.z}, c - p) > 0.5;
        }
        const FacePlan& face = tall.wallFaces[i];
        int width = 0, height = 0;
        // The taller room's own wall reports what is wrong with its material.
        if (!seen || !painter.quietTextureOf(face, width, height)) {
            continue;
        }
        // The wall starts at the open room's wall tops, or at the taller room's floor where that
        // lies higher, worked out per corner because the floor may slope.
        const double bottomP = std::max(open.ceiling, tall.floor.at(p));
        const double bottomQ = std::max(open.ceiling, tall.floor.at(q));
        if (tall.ceiling <= std::min(bottomP, bottomQ) + Tolerance) {
            continue;
        }
        const std::vector<V3> polygon = {lift(p, bottomP), lift(q, bottomQ), lift(q, tall.ceiling),
                                         lift(p, tall.ceiling)};
        // The direction handed to the tiler points away from the viewer. These walls are seen from
        // outside their room, so it is the reversed normal, and the tiles carry the open zone's
        // id.
        SurfaceTiler::tile(polygon, -normal, FacePainter::flipped(SurfaceTiler::wallFrame(-normal), face),
                           width, height, FacePainter::prototype(2, face, open.id), true, tiles.outside,
                           budget);
    }
}

// The parts do not depend on each other's success: a floor or wall without a texture is reported
// and the rest of the room is still built.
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
        // slopeX of 0.5 gives (-0.5, 1, 0) before it is normalized.
        const V3 up = normalized(V3{-zone.floor.slopeX, 1.0, -zone.floor.slopeZ});
        // The viewer looks down on the floor, so the direction away from the viewer is -up; for
        // the ceiling below it is up. Floors are tiles of kind 1, ceilings of kind 2.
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
    // The wall's corners in texture columns. Depending on u, sq may be smaller than sp.
    const double sp = dot(lift(p, 0.0), u);
    const double sq = dot(lift(q, 0.0), u);
    const double hp = zone.floor.at(p);
    const double hq = zone.floor.at(q);
    // The wall point at texel column s, on the line from p to q.
    auto at = [&](double s, double y) {
        // The fraction works whichever way u runs. With p at x = 0, q at x = 400 and u along -x,
        // sp is 0 and sq is -400, so s = -100 gives 0.25 and x = 100. The wall must have a length,
        // or this divides by zero.
        const double k = (s - sp) / (sq - sp);
        return V3{p.x + (q.x - p.x) * k, y, p.z + (q.z - p.z) * k};
    };
    auto floorAt = [&](double s) { return hp + (hq - hp) * (s - sp) / (sq - sp); };
    std::vector<Cut> cuts = tiles.cuts[i];
    // The walk below goes from left to right and needs the cuts in that order, whereas openings
    // arrive in the order of the plan.
    std::sort(cuts.begin(), cuts.end(), [](const Cut& x, const Cut& y) { return x.s0 < y.s0; });
    const double sLow = std::min(sp, sq);
    const double sHigh = std::max(sp, sq);
    const TileRecord proto = FacePainter::prototype(2, face, zone.id);
    // Only the texture is flipped. Cuts and corners stay in the unflipped frame, since a negated u
    // would no longer match the cuts.
    const TextureFrame frame = FacePainter::flipped(base, face);
    auto strip = [&](double s0, double s1, double y0low, double y1low, double yTop) {
        // y0low and y1low: the strip's lower edge at s0 and s1; yTop: its upper edge.
        if (s1 - s0 < 0.01) {
            return;
        }
        const std::vector<V3> polygon = {at(s0, y0low), at(s1, y1low), at(s1, yTop), at(s0, yTop)};
        SurfaceTiler::tile(polygon, away, frame, width, height, proto, true, tiles.walls, budget);
    };
    // The cursor marks how far the wall is finished. For a wall from 0 to 400 with its ceiling at
    // 300 and an opening from 100 to 200 between heights 50 and 250, the strips are 0 to 100 in
    // full, 100 to 200 up to 50, 100 to 200 from 250 up, and 200 to 400 in full.
    double cursor = sLow;
    for (std::size_t c = 0; c < cuts.size(); ++c) {
        const Cut& cut = cuts[c];
        // Openings may touch but not overlap. An overlapping one is left out with the cursor
        // unmoved, so the strips continue as if it were not there.
        if (cut.s0 < cursor - Tolerance) {
            diagnostics.error(cut.place, "this opening overlaps another one in the same wall of zone '" +
                                             zone.name + "'");
            continue;
        }
        strip(cursor, cut.s0, floorAt(cursor), floorAt(cut.s0), zone.ceiling);
        strip(cut.s0, cut.s1, floorAt(cut.s0), floorAt(cut.s1), cut.bottom);
        strip(cut.s0, cut.s1, cut.top, cut.top, zone.ceiling);
        cursor = cut.s1;
    }
    // The rest after the last opening, or the whole wall when it has none.
    strip(cursor, sHigh, floorAt(cursor), floorAt(sHigh), zone.ceiling);
}

// A decal one unit in front of its wall.
void RoomBuilder::buildDecal(const ZonePlan& zone, const DecalPlan& decal, ZoneTiles& tiles) {
    int width = 0, height = 0;
    Span span;
    if (!findSpan(zone, decal.at, decal.width, decal.place, "decal", span)) {
        return;
    }
    if (decal.top <= decal.bottom) {
        diagnostics.error(decal.place, "decal needs a top above its bottom");
        return;
    }
    if (!painter.textureOf(decal.face, decal.place, "the decal", width, height)) {
        return;
    }
    // The span's direction points out of the room, so the negative offset brings the decal
    // inwards, in front of the wall instead of behind it.
    const V3 shift = span.away * -DecalOffset;
    const std::vector<V3> corners = {V3{span.end1.x, decal.bottom, span.end1.z} + shift,
                                     V3{span.end2.x, decal.bottom, span.end2.z} + shift,
                                     V3{span.end2.x, decal.top, span.end2.z} + shift,
                                     V3{span.end1.x, decal.top, span.end1.z} + shift};
    SurfaceTiler::tile(corners, span.away,
                       FacePainter::anchored(SurfaceTiler::wallFrame(span.away), decal.face, corners), width,
                       height, FacePainter::prototype(2, decal.face, zone.id), true, tiles.decals, budget);
}

void RoomBuilder::buildBlock(const ZonePlan& zone, const BlockPlan& block, ZoneTiles& tiles) {
    const bool animated = block.animation != -1;
    const std::size_t n = block.footprint.size();
    int width = 0, height = 0;
    auto topAt = [&](V2 p) { return block.topAtCeiling ? zone.ceiling : block.top.at(p); };
    for (V2 p : block.footprint) {
        // Every corner is checked before the first face is tiled, so a refused block leaves no
        // stray faces. A top sloping from 40 down to 0 over a bottom at 0 fails at its low corner.
        if (topAt(p) <= block.bottom + Tolerance) {
            diagnostics.error(block.place, "the block's top lies at or below its bottom at " + point(p));
            return;
        }
    }
    // A moving block is an object: its texture starts afresh at each face's corner. Blocks that
    // stand still share the world's texture grid, so neighbouring faces and the room line up.
    auto frameOf = [animated](const TextureFrame& base, const FacePlan& face,
                              const std::vector<V3>& corners) {
        return animated ? FacePainter::anchored(base, face, corners) : FacePainter::flipped(base, face);
    };
    auto withAnimation = [&](TileRecord tile) {
        // For a block that stands still this writes -1, the value the prototype already has.
        tile.animationId = block.animation;
        return tile;
    };
    // A block that reaches the ceiling shows no top, so its top face needs no material.
    if (!block.topAtCeiling &&
        painter.textureOf(block.topFace, block.place, "the block's top", width, height)) {
        std::vector<V3> polygon;
        double highest = -1e300;
        for (V2 p : block.footprint) {
            polygon.push_back(lift(p, topAt(p)));
            highest = std::max(highest, topAt(p));
        }
        const V3 up = normalized(V3{-block.top.slopeX, 1.0, -block.top.slopeZ});
        SurfaceTiler::tile(polygon, -up, frameOf(SurfaceTiler::flatFrame(up), block.topFace, polygon), width,
                           height,
                           withAnimation(FacePainter::prototype(animated ? 2 : 1, block.topFace, zone.id)),
                           true, tiles.tops, budget);
        // One height per tile, not per block: all pieces of this top share its highest corner, and
        // build sorts by these values.
        tiles.topHeights.resize(tiles.tops.size(), highest);
    }
    // A block standing on the floor hides its underside, so that face is neither tiled nor checked
    // for a texture.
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
    // The sides come last, so returning here skips nothing else of the block.
    if (!painter.textureOf(block.sideFace, block.place, "the block's sides", width, height)) {
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const V2 p = block.footprint[i];
        const V2 q = block.footprint[(i + 1) % n];
        const V3 normal = outward(p, q);
        // A side that lies on the room's boundary can never be seen from inside.
        const V2 mid = (p + q) * 0.5;
        // Tests a point half a unit outside the middle of the side. For a room starting at x = 0,
        // a side at x = 0 facing -x gives -0.5 and is dropped, while one at x = 1 gives 0.5 and
        // stays. A moving block keeps all its sides, because it can leave the wall.
        if (!animated && !inside(zone.footprint, mid + V2{normal.x, normal.z} * 0.5, 0.0)) {
            continue;
        }
        // The upper edge follows the top at each corner, so the sides of a block with a sloping
        // top meet it without gaps.
        const std::vector<V3> polygon = {lift(p, block.bottom), lift(q, block.bottom), lift(q, topAt(q)),
                                         lift(p, topAt(p))};
        // A block is seen from outside, so the direction away from the viewer points into it, the
        // reverse of its outward normal.
        SurfaceTiler::tile(polygon, -normal,
                           frameOf(SurfaceTiler::wallFrame(-normal), block.sideFace, polygon), width, height,
                           withAnimation(FacePainter::prototype(2, block.sideFace, zone.id)), true,
                           tiles.sides, budget);
    }
}

} // namespace quarnel::mapc
