// Reads the shapes of rooms and blocks: footprints given as a box, a polygon or a round block,
// made counter-clockwise and checked convex, and the slopes of floors and block tops.
#pragma once

#include "mapc/core/CompileContext.h"
#include "mapc/core/Geometry.h"
#include "mapc/core/LevelPlan.h"
#include "mapc/core/TomlTable.h"

#include <string>
#include <vector>

namespace quarnel::mapc {

class ShapeReader {
public:
    // The horizontal bounds of a footprint.
    struct Extent {
        double minX = 1e300, maxX = -1e300, minZ = 1e300, maxZ = -1e300;
    };

    explicit ShapeReader(CompileContext& context);
    virtual ~ShapeReader() = default;

    // ZoneReader, for a zone's or block's slope: the bounds it runs across.
    static Extent extentOf(const std::vector<V2>& footprint);
    // A footprint from box = [x0, z0, x1, z1], polygon = [[x, z], ...] or, for blocks,
    // center = [x, z] with radius and sides.
    bool readFootprint(TomlTable& t, std::vector<V2>& footprint, bool& reversed, bool allowRound);
    // A slope = { towards = "+x", rise = 64 } over an extent: the height field starting at base.
    bool readSlope(TomlTable& t, const Extent& extent, double base, HeightField& field);

private:
    bool readPoints(TomlTable& t, const std::string& key, std::vector<V2>& points);

    CompileContext& context;
};

} // namespace quarnel::mapc
