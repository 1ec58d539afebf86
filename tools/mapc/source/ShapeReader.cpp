/*
 * Turns the shape keys of a table into a list of corners and a slope into a height field.
 * readFootprint tries box, then polygon, then center where round blocks are allowed, and each way
 * yields corners in counter-clockwise order. Only polygons need normaliseFootprint for that, as
 * the other two generate their corners in order. extentOf then gives the bounds that readSlope
 * needs to spread a rise from one edge to the other. Callers must drop the output when a reader
 * returns false, since it may be partly filled.
 */
#include "mapc/source/ShapeReader.h"

#include "base/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace quarnel::mapc {
namespace {

// Counter-clockwise (x to the right, z up the page) and convex, or a reason why not.
bool normaliseFootprint(std::vector<V2>& footprint, bool& reversed, std::string& why) {
    reversed = false;
    if (footprint.size() < 3) {
        why = "needs at least three corners";
        return false;
    }
    // Sums twice the signed area, negative for clockwise corners: (0, 0), (0, 10), (10, 0) gives
    // -100 and is turned round. This has to come before the corner test, which accepts left turns
    // only.
    double area = 0.0;
    for (std::size_t i = 0; i < footprint.size(); ++i) {
        area += cross(footprint[i], footprint[(i + 1) % footprint.size()]);
    }
    if (std::fabs(area) < 1e-9) {
        why = "has no area";
        return false;
    }
    if (area < 0.0) {
        std::reverse(footprint.begin(), footprint.end());
        // Tells the caller that the corners no longer stand in the order they were written.
        reversed = true;
    }
    const std::size_t n = footprint.size();
    for (std::size_t i = 0; i < n; ++i) {
        const V2 a = footprint[i];
        const V2 b = footprint[(i + 1) % n];
        const V2 c = footprint[(i + 2) % n];
        // Tested before the turn, because two equal neighbours give a cross product of 0 and would
        // be reported as a corner that is not convex.
        if (length(b - a) < 1e-6) {
            why = "has two corners in the same place";
            return false;
        }
        // A straight corner fails too: (0, 0), (10, 0), (20, 0) gives 0, so a point in the middle
        // of a straight wall is refused.
        if (cross(b - a, c - b) <= 1e-9) {
            why = "is not convex at corner (" + number(b.x) + ", " + number(b.z) +
                  "); split the room into convex zones joined by openings";
            return false;
        }
    }
    return true;
}

} // namespace

ShapeReader::ShapeReader(CompileContext& compile) : context(compile) {}

ShapeReader::Extent ShapeReader::extentOf(const std::vector<V2>& footprint) {
    // With no corners the extent keeps its starting values, where each minimum is larger than its
    // maximum.
    Extent e;
    for (V2 p : footprint) {
        e.minX = std::min(e.minX, p.x);
        e.maxX = std::max(e.maxX, p.x);
        e.minZ = std::min(e.minZ, p.z);
        e.maxZ = std::max(e.maxZ, p.z);
    }
    return e;
}

bool ShapeReader::readPoints(TomlTable& t, const std::string& key, std::vector<V2>& points) {
    const toml::array* list = t.array(key);
    if (list == nullptr) {
        return false;
    }
    for (const toml::node& element : *list) {
        const toml::array* pair = element.as_array();
        double x = 0.0, z = 0.0;
        if (pair == nullptr || pair->size() != 2 || !TomlTable::realOf(*pair->get(0), x) ||
            !TomlTable::realOf(*pair->get(1), z)) {
            context.diag.error(context.placeOf(element), "every corner of '" + key + "' is [x, z]");
            return false;
        }
        if (!TomlTable::checkRange(context.diag, context.placeOf(*pair->get(0)), key, t.name(), x,
                                   ranges::Coordinate) ||
            !TomlTable::checkRange(context.diag, context.placeOf(*pair->get(1)), key, t.name(), z,
                                   ranges::Coordinate)) {
            return false;
        }
        // Corners are appended, so points must come in empty, and those before a bad corner stay
        // in it when false is returned.
        points.push_back({x, z});
    }
    return true;
}

// A footprint from box = [x0, z0, x1, z1], polygon = [[x, z], ...] or, for blocks,
// center = [x, z] with radius and sides.
bool ShapeReader::readFootprint(TomlTable& t, std::vector<V2>& footprint, bool& reversed, bool allowRound) {
    reversed = false;
    if (allowRound && t.has("rotation") && !t.has("center") && (t.has("box") || t.has("polygon"))) {
        // Marks the key as read so that finish does not report it a second time. The footprint
        // itself is still read below.
        t.node("rotation");
        context.diag.error(t.placeOf("rotation"),
                           "rotation turns a round block (center, radius, sides) "
                           "about its centre; give a turned box as a polygon of its corners");
    }
    if (t.has("box")) {
        const std::optional<std::vector<double>> box = t.reals("box", 4, ranges::Coordinate);
        if (!box) {
            return false;
        }
        // Opposite corners may come in either order: [10, 0, 0, 20] becomes x 0 to 10 and z 0 to
        // 20. The corner list below is then counter-clockwise without any check.
        const double x0 = std::min((*box)[0], (*box)[2]), x1 = std::max((*box)[0], (*box)[2]);
        const double z0 = std::min((*box)[1], (*box)[3]), z1 = std::max((*box)[1], (*box)[3]);
        if (x1 - x0 <= 0.0 || z1 - z0 <= 0.0) {
            context.diag.error(t.placeOf("box"), "box needs a positive size");
            return false;
        }
        footprint = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
        return true;
    }
    if (t.has("polygon")) {
        if (!readPoints(t, "polygon", footprint)) {
            return false;
        }
        std::string why;
        if (!normaliseFootprint(footprint, reversed, why)) {
            context.diag.error(t.placeOf("polygon"), "polygon " + why);
            return false;
        }
        return true;
    }
    if (allowRound && t.has("center")) {
        // The fallbacks hide a refused value: a bad radius would read as 0 and earn a second,
        // misleading error below. A grown diagnostics list shows that one of the four reads has
        // already reported something.
        const std::size_t before = context.diag.entries().size();
        const std::optional<std::vector<double>> centre = t.reals("center", 2, ranges::Coordinate);
        const double radius = t.real("radius", ranges::Coordinate, 0.0);
        const std::int32_t sides = t.int32("sides").value_or(8);
        // The default turn is half a step, which puts a flat side towards +x: 8 sides start at
        // 22.5 degrees, and 4 sides at 45 give a square along the axes. The floating-point
        // division lets sides = 0 through to the check below, which refuses it.
        const double rotation = t.real("rotation", ranges::Angle, 180.0 / sides) * Pi / 180.0;
        if (context.diag.entries().size() != before) {
            return false; // a value was refused, and reported
        }
        if (!centre || radius <= 0.0 || sides < 3 || sides > 64) {
            context.diag.error(t.place(),
                               "a round block needs center = [x, z], a positive radius and 3 to 64 sides");
            return false;
        }
        for (int i = 0; i < sides; ++i) {
            const double a = rotation + 2.0 * Pi * i / sides;
            footprint.push_back({(*centre)[0] + radius * PortableMath::cos(a), (*centre)[1] + radius * PortableMath::sin(a)});
        }
        return true;
    }
    // No shape key was found, and no error is reported for that here.
    return false;
}

// A slope = { towards = "+x", rise = 64 } over an extent: the height field starting at base.
bool ShapeReader::readSlope(TomlTable& t, const Extent& extent, double base, HeightField& field) {
    field = HeightField{base, 0.0, 0.0};
    const toml::table* table = t.table("slope");
    if (table == nullptr) {
        return true;
    }
    TomlTable s(*table, "the slope of " + t.name(), context.file, context.diag);
    const std::string towards = s.text("towards").value_or("");
    const double rise = s.real("rise", ranges::Coordinate, 0.0);
    // Called before the direction is checked, so unknown keys are reported even when the slope is
    // refused.
    s.finish();
    double start = 0.0, end = 0.0;
    bool alongX = true;
    if (towards == "+x") {
        start = extent.minX, end = extent.maxX;
    } else if (towards == "-x") {
        start = extent.maxX, end = extent.minX;
    } else if (towards == "+z") {
        start = extent.minZ, end = extent.maxZ, alongX = false;
    } else if (towards == "-z") {
        start = extent.maxZ, end = extent.minZ, alongX = false;
    } else {
        context.diag.error(s.place(), "a slope rises towards \"+x\", \"-x\", \"+z\" or \"-z\"");
        return false;
    }
    // The sign of k comes from the order of start and end, so the extent must have some length
    // along the slope. For "-x" over x 100 to 228 with rise 64, k is 64 / -128 = -0.5.
    const double k = rise / (end - start);
    (alongX ? field.slopeX : field.slopeZ) = k;
    // The field's base is the height at coordinate 0, not at the low edge. With base 10 and k =
    // -0.5 from 228 it is 10 + 114 = 124, which gives 124 - 114 = 10 at x = 228 and 124 - 50 = 74
    // at x = 100.
    field.base = base - k * start;
    return true;
}

} // namespace quarnel::mapc
