/*
 * Turns the tables for blocks, stairs and decals into plans appended to the zone. The zone's
 * floor, ceiling, footprint and wall faces must be filled in before, as they supply defaults and
 * limits. Stairs become ordinary blocks, one per step, so later stages need no separate case for
 * them. Problems go to the diagnostics and reading continues; a fixture is left out when its basic
 * shape is missing, while one that reaches through a wall or the ceiling is reported but still
 * added.
 */
#include "mapc/source/FixtureReader.h"

#include <algorithm>
#include <optional>
#include <string>

namespace quarnel::mapc {

FixtureReader::FixtureReader(CompileContext& compile, FaceReader& faceReader, ShapeReader& shapeReader)
    : context(compile), faces(faceReader), shapes(shapeReader) {}

void FixtureReader::readBlocks(TomlTable& t, ZonePlan& zone) {
    for (const toml::table* table : t.tables("blocks")) {
        TomlTable b(*table, "a block of zone '" + zone.name + "'", context.file, context.diag);
        BlockPlan block;
        readBlock(b, zone, block, true);
        b.finish();
        // A block without box, polygon or center comes back with an empty footprint and is not
        // added.
        if (!block.footprint.empty()) {
            zone.blocks.push_back(block);
        }
    }
    for (const toml::table* table : t.tables("stairs")) {
        TomlTable s(*table, "stairs of zone '" + zone.name + "'", context.file, context.diag);
        readStairs(s, zone);
        s.finish();
    }
}

void FixtureReader::readDecals(TomlTable& t, ZonePlan& zone) {
    for (const toml::table* table : t.tables("decals")) {
        TomlTable d(*table, "a decal of zone '" + zone.name + "'", context.file, context.diag);
        DecalPlan decal;
        decal.place = d.place();
        const std::optional<std::vector<double>> at = d.reals("at", 2, ranges::Coordinate);
        decal.width = d.real("width", ranges::Coordinate, 0.0);
        decal.bottom = d.real("bottom", ranges::Coordinate, 0.0);
        const std::optional<double> top = d.real("top", ranges::Coordinate);
        const std::optional<double> height = d.real("height", ranges::Coordinate);
        // An explicit top comes before height: bottom 1 with height 2 gives 3. With neither, top
        // equals bottom.
        decal.top = top.value_or(decal.bottom + height.value_or(0.0));
        if (!faces.read(d, "material", decal.face)) {
            d.missing(d.place(), "a decal needs a material");
        }
        // Runs after the material is read, so that options beside it override those inside a
        // material table.
        faces.readOptions(d, decal.face);
        // Position and width decide whether the decal is kept; a missing material is reported
        // above but does not drop it.
        if (!at || decal.width <= 0.0) {
            d.missing(d.place(), "a decal needs at = [x, z] on a wall and a positive width");
        } else {
            decal.at = {(*at)[0], (*at)[1]};
            zone.decals.push_back(decal);
        }
        d.finish();
    }
}

void FixtureReader::readBlock(TomlTable& t, ZonePlan& zone, BlockPlan& block, bool readTop) {
    bool reversed = false;
    if (!t.has("box") && !t.has("polygon") && !t.has("center")) {
        t.missing(t.place(), "a block needs box, polygon or center with radius");
        return;
    }
    if (!shapes.readFootprint(t, block.footprint, reversed, true)) {
        return;
    }
    block.place = t.place();
    double lowestFloor = 1e300;
    for (V2 p : block.footprint) {
        lowestFloor = std::min(lowestFloor, zone.floor.at(p));
    }
    const std::optional<double> bottom = t.real("bottom", ranges::Coordinate);
    // Remembers that the bottom was not given. The height used instead is the lowest floor under
    // the corners: with floor heights 0, 0, 1, 1 it is 0, so no corner hangs above the floor.
    block.bottomOnFloor = !bottom;
    block.bottom = bottom.value_or(lowestFloor);
    if (readTop) {
        const std::optional<double> top = t.real("top", ranges::Coordinate);
        const std::optional<double> height = t.real("height", ranges::Coordinate);
        if (top && height) {
            context.diag.error(t.placeOf("height"), "give top or height, not both");
        }
        // With neither top nor height, topValue below is just the bottom, and this flag tells that
        // it is not the real top.
        block.topAtCeiling = !top && !height;
        const double topValue = top.value_or(block.bottom + height.value_or(0.0));
        shapes.readSlope(t, ShapeReader::extentOf(block.footprint), topValue, block.top);
    }
    FacePlan all = FaceReader::wallFaceOf(zone);
    faces.read(t, "material", all);
    // The order gives the defaults: the room's wall, then material, then the key of each side. The
    // copy must come after material is read and before the three specific keys, or one would
    // overwrite the other.
    block.topFace = block.sideFace = block.bottomFace = all;
    faces.read(t, "top_material", block.topFace);
    faces.read(t, "side_material", block.sideFace);
    faces.read(t, "bottom_material", block.bottomFace);
    block.animation = t.int32("animation").value_or(-1);
    // -1 stands for no animation, whether written or left out. Blocks with an animation skip both
    // checks.
    if (block.animation == -1) {
        checkInside(t, zone, block.footprint, "the block");
        if (!block.topAtCeiling) {
            // The top may slope, so its highest corner is what has to fit under the ceiling.
            double highest = -1e300;
            for (V2 p : block.footprint) {
                highest = std::max(highest, block.top.at(p));
            }
            checkBelowCeiling(t, zone, highest, "the block");
        }
    }
}

void FixtureReader::checkBelowCeiling(TomlTable& t, const ZonePlan& zone, double top,
                                      const std::string& what) {
    // Only closed rooms have a limit. The tolerance lets a top exactly at the ceiling pass: with a
    // ceiling of 3, 3 is accepted and 3.1 is reported.
    if (zone.isRoom && !zone.open && top > zone.ceiling + 1e-6) {
        context.diag.error(t.place(), what + " rise" + (what == "the stairs" ? "" : "s") + " to " +
                                          number(top) + ", through the ceiling (" + number(zone.ceiling) +
                                          ") of zone '" + zone.name + "'");
    }
}

void FixtureReader::checkInside(TomlTable& t, const ZonePlan& zone, const std::vector<V2>& footprint,
                                const std::string& what) {
    if (!zone.isRoom) {
        return;
    }
    for (V2 p : footprint) {
        bool inside = true;
        for (std::size_t i = 0; i < zone.footprint.size(); ++i) {
            const V2 a = zone.footprint[i];
            const V2 b = zone.footprint[(i + 1) % zone.footprint.size()];
            // Signed distance of p from the edge's line, positive on the inner side. This relies
            // on a convex, counter-clockwise footprint: p must pass for every edge. For the edge
            // (0, 0) to (4, 0), the point (1, -2) gives -8 / 4 = -2 and is outside.
            inside = inside && cross(b - a, p - a) / length(b - a) >= -1e-6;
        }
        if (!inside) {
            context.diag.error(t.place(), what + " reach" + (what == "the stairs" ? "" : "es") +
                                              " outside zone '" + zone.name + "' at (" + number(p.x) + ", " +
                                              number(p.z) + ")");
            // One report per fixture is enough, so the remaining corners are not tested.
            return;
        }
    }
}

void FixtureReader::readStairs(TomlTable& t, ZonePlan& zone) {
    const std::optional<std::vector<double>> box = t.reals("box", 4, ranges::Coordinate);
    // A missing direction becomes an empty text and missing steps become 0; both fail the test
    // below, so they need no report of their own.
    const std::string towards = t.text("towards").value_or("");
    const std::int32_t steps = t.int32("steps").value_or(0);
    const std::optional<double> rise = t.real("rise", ranges::Coordinate);
    const std::optional<double> bottomGiven = t.real("bottom", ranges::Coordinate);
    FacePlan all = FaceReader::wallFaceOf(zone);
    faces.read(t, "material", all);
    FacePlan top = all, side = all;
    faces.read(t, "top_material", top);
    faces.read(t, "side_material", side);
    if (!box || steps < 1 || steps > 64 || !rise ||
        (towards != "+x" && towards != "-x" && towards != "+z" && towards != "-z")) {
        context.diag.error(t.place(),
                           "stairs need box = [x0, z0, x1, z1], towards = \"+x\" (\"-x\", \"+z\", \"-z\"), "
                           "steps = 1 to 64 and the total rise");
        return;
    }
    // Opposite corners may be given in either order: x values 4 and 1 become x0 = 1 and x1 = 4.
    const double x0 = std::min((*box)[0], (*box)[2]), x1 = std::max((*box)[0], (*box)[2]);
    const double z0 = std::min((*box)[1], (*box)[3]), z1 = std::max((*box)[1], (*box)[3]);
    double lowest = 1e300;
    for (V2 p : {V2{x0, z0}, V2{x1, z0}, V2{x1, z1}, V2{x0, z1}}) {
        lowest = std::min(lowest, zone.floor.at(p));
    }
    // The whole box is checked once here, so a staircase that sticks out gives one message and not
    // one per step.
    checkInside(t, zone, {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}}, "the stairs");
    const double bottom = bottomGiven.value_or(lowest);
    checkBelowCeiling(t, zone, bottom + *rise, "the stairs");
    for (int k = 0; k < steps; ++k) {
        // Step k covers the k-th slice of the box, counted from the low end.
        double a0 = double(k) / steps, a1 = double(k + 1) / steps;
        // The slice end for step k is computed just like the start of step k + 1, so neighbouring
        // steps meet without a gap.
        double sx0 = x0, sx1 = x1, sz0 = z0, sz1 = z1;
        if (towards == "+x") {
            sx0 = x0 + (x1 - x0) * a0, sx1 = x0 + (x1 - x0) * a1;
        } else if (towards == "-x") {
            // Towards -x the low end is at x1. For a box from 0 to 4 with four steps, step 0
            // covers 3 to 4 and step 3 covers 0 to 1.
            sx1 = x1 - (x1 - x0) * a0, sx0 = x1 - (x1 - x0) * a1;
        } else if (towards == "+z") {
            sz0 = z0 + (z1 - z0) * a0, sz1 = z0 + (z1 - z0) * a1;
        } else {
            sz1 = z1 - (z1 - z0) * a0, sz0 = z1 - (z1 - z0) * a1;
        }
        BlockPlan block;
        // Counter-clockwise, the order from which outward normals are derived.
        block.footprint = {{sx0, sz0}, {sx1, sz0}, {sx1, sz1}, {sx0, sz1}};
        block.bottom = bottom;
        block.bottomOnFloor = !bottomGiven;
        // Each step is a full column from the common bottom. With bottom 0, rise 2 and four steps
        // the tops are 0.5, 1, 1.5 and 2, so the last step reaches the total rise.
        block.top = HeightField{bottom + *rise * (k + 1) / steps, 0.0, 0.0};
        block.topFace = top;
        block.sideFace = side;
        // Stairs have no key for the underside, so it takes the side's face.
        block.bottomFace = side;
        block.place = t.place();
        zone.blocks.push_back(block);
    }
}

} // namespace quarnel::mapc
