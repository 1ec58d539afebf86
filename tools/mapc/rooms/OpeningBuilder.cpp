/*
 * Turns one planned opening at a time into geometry: build finds the wall it pierces in each of
 * its two zones, settles its bottom and top, records a cut for both walls and then makes the
 * portal or window faces and the leaves of a door. A failed check on walls or heights ends the
 * work on that opening. The cuts wait in ZoneTiles until RoomBuilder tiles the walls, so openings
 * have to be built before rooms. doorKinds grows from one call to the next, which is how a later
 * door learns which animation kinds are taken, and the tile budget is likewise shared between
 * calls.
 */
#include "mapc/rooms/OpeningBuilder.h"

#include "mapc/rooms/AnimationKinds.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

namespace quarnel::mapc {
namespace {

constexpr double Tolerance = 1e-6;

} // namespace

// The painter, the diagnostics and the budget are held by reference and must outlive this object;
// the reserved kinds are its own copy.
OpeningBuilder::OpeningBuilder(const FacePainter& facePainter, Diagnostics& diag, std::int32_t eye,
                               std::set<std::int32_t> reserved, TileBudget& tileBudget)
    : painter(facePainter), diagnostics(diag), eyeHeight(eye), reservedKinds(std::move(reserved)),
      budget(tileBudget) {}

// Walks the links depth first with an explicit stack, so a kind is followed by its first link and
// all that one leads to before its second link is taken up.
void OpeningBuilder::useKind(std::int32_t kind, std::vector<std::int32_t>& animationKinds) {
    std::vector<std::int32_t> pending = {kind};
    while (!pending.empty()) {
        const std::int32_t next = pending.back();
        pending.pop_back();
        // This test also ends the walk when kinds link back to each other. A kind already listed
        // by an earlier door or block is passed over together with its links, which were followed
        // when it was added.
        if (std::find(animationKinds.begin(), animationKinds.end(), next) != animationKinds.end()) {
            continue;
        }
        animationKinds.push_back(next);
        const AnimationKinds::Kind described = AnimationKinds::describe(next);
        // Pushed in reverse because the stack hands back the last one first: links 4, 5 go on as
        // 5, 4 and come off as 4, 5.
        for (auto it = described.links.rbegin(); it != described.links.rend(); ++it) {
            pending.push_back(*it);
        }
    }
}

void OpeningBuilder::checkFit(const std::string& what, const char* remedy, const SourcePlace& place,
                              double width, double height, int textureWidth, int textureHeight) {
    // The remainder may fall just short of a full picture through rounding, so both ends of the
    // range count as whole. With a picture 64 wide, 128 leaves 0 and passes, 127.9999999 leaves
    // 63.9999999 and passes too, and 100 leaves 36 and is warned about.
    const auto whole = [](double length, int size) {
        const double rest = std::fmod(length, double(size));
        return rest < 1e-6 || rest > size - 1e-6;
    };
    if (whole(width, textureWidth) && whole(height, textureHeight)) {
        return;
    }
    diagnostics.warning(place,
                        what + " is " + number(width) + " x " + number(height) + " and its picture " +
                            std::to_string(textureWidth) + " x " + std::to_string(textureHeight) +
                            ": the picture is laid one texel per unit from the top left corner, so it is "
                            "cut at the right or the bottom; " + remedy);
}

void OpeningBuilder::checkLeavesFit(const std::vector<DoorBuilder::Leaf>& leaves, const SourcePlace& place,
                                    double height) {
    std::set<std::string> checked; // leaves of one name share their width and picture
    for (const DoorBuilder::Leaf& leaf : leaves) {
        FacePlan face;
        face.material = leaf.material;
        int width = 0, textureHeight = 0;
        // The name is marked as checked even when no texture is found. The quiet lookup passes
        // over such a leaf here; addLeaf asks for the same material again through textureOf and
        // leaves the leaf out if that fails.
        if (checked.insert(leaf.name).second && painter.quietTextureOf(face, width, textureHeight)) {
            checkFit(leaf.name,
                     "make each leaf a whole number of pictures wide and high (a sliding door's and a "
                     "gate's leaves are half the opening wide), or give it a picture of its size",
                     place, length(leaf.to - leaf.from), height, width, textureHeight);
        }
    }
}

// Takes all the kinds or none: each is compared with the doors built before, and doorKinds changes
// after the whole list has passed. A refused door therefore blocks no kinds for later ones.
bool OpeningBuilder::claimKinds(const std::vector<std::int32_t>& kinds, const SourcePlace& place) {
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

// Projects `at` onto each edge in footprint order and settles on the first that is near enough.
// For a wall from (0, 0) to (256, 0), `at` (100, 0) and width 64, along is 100 and the span runs
// from 68 to 132; with `at` (20, 0) it would start at -12 and be refused. Decals use this as well
// as openings.
bool OpeningBuilder::findSpan(const ZonePlan& zone, V2 at, double width, const SourcePlace& place,
                              const char* what, WallSpan& span) {
    if (!zone.isRoom) {
        if (zone.footprintRefused) {
            return false; // what follows from a refused footprint is not said again
        }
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
        const double along = dot(at - p, dir);
        const double off = std::fabs(cross(dir, at - p));
        // Half a unit of play in both directions. A centre slightly beyond the wall's end still
        // counts as being on this wall, so that the width test below can give the more exact
        // message.
        if (off > 0.5 || along < -0.5 || along > len + 0.5) {
            continue;
        }
        const double first = along - width / 2.0;
        const double last = along + width / 2.0;
        if (first < -Tolerance || last > len + Tolerance) {
            diagnostics.error(place, std::string(what) + " of width " + number(width) + " at " +
                                         pointText(at) + " runs past the end of the wall of zone '" +
                                         zone.name + "' from " + pointText(p) + " to " + pointText(q));
            return false;
        }
        // The edge number is that of the corner p, the same index that cuts and wallFaces use. The
        // ends are computed from p and dir, not from `at`, so a centre slightly off the wall is
        // brought onto its line; end1 is the end nearer p.
        span.edge = i;
        span.end1 = lift(p + dir * first, 0.0);
        span.end2 = lift(p + dir * last, 0.0);
        span.away = outward(p, q);
        return true;
    }
    diagnostics.error(place, std::string(what) + " at " + pointText(at) + " lies on no wall of zone '" +
                                 zone.name + "'");
    return false;
}

void OpeningBuilder::build(const std::vector<ZonePlan>& zones, const OpeningPlan& opening,
                           std::vector<ZoneTiles>& tiles, std::vector<std::int32_t>& animationKinds) {
    const ZonePlan& a = zones[opening.zoneA];
    const ZonePlan& b = zones[opening.zoneB];
    if (opening.width <= 0.0) {
        diagnostics.error(opening.place, "opening width must be positive");
        return;
    }
    WallSpan sa, sb;
    const bool foundA = findSpan(a, opening.at, opening.width, opening.place, "opening", sa);
    // Both walls are looked up before either result is tested, so one run reports what is wrong on
    // both sides.
    const bool foundB = findSpan(b, opening.at, opening.width, opening.place, "opening", sb);
    if (!foundA || !foundB) {
        return;
    }
    // The outward directions of two walls back to back are opposite, which gives -1. The limit
    // lets them differ from that by about 0.8 degrees.
    if (dot(sa.away, sb.away) > -0.9999) {
        diagnostics.error(opening.place, "the walls of zones '" + a.name + "' and '" + b.name + "' at " +
                                             pointText(opening.at) + " do not face each other");
        return;
    }
    double floor = 0.0, bottom = 0.0, top = 0.0;
    // Comes before the cuts are recorded, so an opening that does not fit between floor and
    // ceiling leaves no hole in either wall.
    if (!heights(a, b, opening, sa, floor, bottom, top)) {
        return;
    }

    // The cut in each wall, in that wall's frame.
    for (auto [zone, span] : {std::pair{opening.zoneA, &sa}, std::pair{opening.zoneB, &sb}}) {
        const TextureFrame frame = SurfaceTiler::wallFrame(span->away);
        // Both cuts are measured from the ends found in zone A, so the two holes coincide even
        // when the walls lie slightly apart. The two frames may run in opposite directions: ends
        // at x 68 and 132 give 68 to 132 along +x but -132 to -68 along -x, hence the min and max.
        const double s1 = dot(sa.end1, frame.u);
        const double s2 = dot(sa.end2, frame.u);
        tiles[zone].cuts[span->edge].push_back(
            {std::min(s1, s2), std::max(s1, s2), bottom, top, opening.place});
    }

    // Material 0 is still a window here; a negative one means that there is none.
    const bool window = opening.windowMaterial >= 0;
    if (!buildPortals(a, b, opening, sa, sb, bottom, top, tiles)) {
        return;
    }
    if (window && opening.windowMaterial == 0) {
        diagnostics.warning(opening.place,
                            "the window shows material 0, which the engine never draws on portals");
    }
    // The sill is measured from the higher floor. With the eye at 48 and that floor at 16, a sill
    // below 65 draws the warning; the window is built all the same.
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
        buildDoor(a, b, opening, sa, bottom, top, tiles[opening.zoneA], tiles[opening.zoneB], animationKinds);
    }
}

bool OpeningBuilder::heights(const ZonePlan& a, const ZonePlan& b, const OpeningPlan& opening,
                             const WallSpan& sa, double& floor, double& bottom, double& top) {
    const V2 e1{sa.end1.x, sa.end1.z};
    const V2 e2{sa.end2.x, sa.end2.z};
    // Floors may slope, but along a straight span a plane is highest at one of its ends, so four
    // samples are enough. If one floor climbs from 0 to 8 along the span and the other is level at
    // 4, the result is 8, and buildWall fills the wall below the cut on the lower side.
    floor = std::max({a.floor.at(e1), a.floor.at(e2), b.floor.at(e1), b.floor.at(e2)});
    bottom = opening.bottomGiven ? opening.bottom : floor;
    if (bottom < floor - Tolerance) {
        diagnostics.error(opening.place, "opening bottom " + number(bottom) + " lies below the floor (" +
                                             number(floor) + ") of a zone it joins");
        return false;
    }
    // A given top wins over the height. Without one, a bottom of 8 and a height of 96 give 104; a
    // zero or negative height is caught by the next test.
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
bool OpeningBuilder::buildPortals(const ZonePlan& a, const ZonePlan& b, const OpeningPlan& opening,
                                  const WallSpan& sa, const WallSpan& sb, double bottom, double top,
                                  std::vector<ZoneTiles>& tiles) {
    const bool window = opening.windowMaterial >= 0;
    // The portal pair: one polygon, wound once for each side.
    const std::vector<V3> corners = {V3{sa.end1.x, bottom, sa.end1.z}, V3{sa.end2.x, bottom, sa.end2.z},
                                     V3{sa.end2.x, top, sa.end2.z}, V3{sa.end1.x, top, sa.end1.z}};
    FacePlan face;
    face.material = window ? opening.windowMaterial : 0;
    int width = 0, height = 0;
    // An open portal needs a texture as well, because its size decides how the polygon is cut into
    // tiles.
    if (!painter.textureOf(face, opening.place, window ? "the window" : "open portals (material 0)", width,
                           height)) {
        return false;
    }
    if (window) {
        checkFit("the window",
                 "make the opening a whole number of pictures wide and high, or give it a picture of its size",
                 opening.place, length(sa.end2 - sa.end1), top - bottom, width, height);
    }
    // Both sides share one texture frame, so the two portals of a window cut into the same pieces.
    const TextureFrame frame = FacePainter::anchored(SurfaceTiler::wallFrame(sa.away), FacePlan{}, corners);
    for (auto [zone, other, span] : {std::tuple{&a, &b, &sa}, std::tuple{&b, &a, &sb}}) {
        // Each side belongs to the zone it is seen from and names the other as its target. The
        // corners are the same for both; the direction away from the viewer tells the sides apart.
        TileRecord portal = FacePainter::prototype(3, face, zone->id);
        portal.targetZone = other->id;
        ZoneTiles& target = tiles[zone == &a ? opening.zoneA : opening.zoneB];
        SurfaceTiler::tile(corners, span->away, frame, width, height, portal, window, target.portals, budget);
        // Keeps portalPlaces in step with portals. Entries of earlier openings stay, and the tiles
        // just added get this opening's place: with 2 portals present and 4 new ones, places 3 to
        // 6 are filled.
        target.portalPlaces.resize(target.portals.size(), opening.place);
    }
    return true;
}

void OpeningBuilder::addLeaf(const ZonePlan& zone, V3 end1, V3 end2, double bottom, double top, V3 away,
                             double offset, std::int32_t material, std::int32_t kind,
                             const SourcePlace& place, ZoneTiles& tiles) {
    // A positive offset moves the leaf out of its zone and a negative one into it. buildDoor
    // passes the reversed direction for zone B, so the two copies are mirrored: at -1 each hangs
    // one unit inside its own zone.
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
    leaf.animationId = kind;
    // Anchored to the leaf's own corners, the picture starts afresh on each leaf, which is what
    // checkLeavesFit assumes when it compares their sizes.
    SurfaceTiler::tile(corners, away, FacePainter::anchored(SurfaceTiler::wallFrame(away), face, corners),
                       width, height, leaf, true, tiles.leaves, budget);
    tiles.leafPlaces.resize(tiles.leaves.size(), place);
}

// The plan is made and its kinds are claimed before the first leaf is tiled, so a door refused at
// either step adds no leaves and no animation kinds.
void OpeningBuilder::buildDoor(const ZonePlan& a, const ZonePlan& b, const OpeningPlan& opening,
                               const WallSpan& span, double bottom, double top, ZoneTiles& tilesA,
                               ZoneTiles& tilesB, std::vector<std::int32_t>& animationKinds) {
    const DoorPlan& door = opening.door;
    // A door without a line of its own is reported at its opening.
    const SourcePlace& place = door.place.line > 0 ? door.place : opening.place;
    // Lets DoorBuilder choose kinds that neither an earlier door moves nor the description uses
    // itself.
    const auto isFree = [this](std::int32_t kind) {
        return doorKinds.count(kind) == 0 && reservedKinds.count(kind) == 0;
    };
    DoorBuilder::Plan plan;
    if (!DoorBuilder(diagnostics, eyeHeight).plan(door, place, span.end1, span.end2, isFree, plan)) {
        return;
    }
    if (!claimKinds(plan.claimed, place)) {
        return;
    }
    checkLeavesFit(plan.leaves, place, top - bottom);
    // Each leaf is made twice, once per zone, since the door must be visible from both sides. The
    // copies carry the same kind and so move together.
    for (const DoorBuilder::Leaf& leaf : plan.leaves) {
        addLeaf(a, leaf.from, leaf.to, bottom, top, span.away, leaf.offset, leaf.material, leaf.kind, place,
                tilesA);
        addLeaf(b, leaf.from, leaf.to, bottom, top, -span.away, leaf.offset, leaf.material, leaf.kind, place,
                tilesB);
    }
    for (std::int32_t kind : plan.claimed) {
        useKind(kind, animationKinds);
    }
}

} // namespace quarnel::mapc
