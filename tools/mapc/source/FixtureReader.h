// Reads what stands in a room or hangs on its walls: blocks, stairs (a row of blocks) and decals,
// each checked to stay inside the room's walls and below its ceiling.
#pragma once

#include "mapc/core/CompileContext.h"
#include "mapc/core/LevelPlan.h"
#include "mapc/core/TomlTable.h"
#include "mapc/source/FaceReader.h"
#include "mapc/source/ShapeReader.h"

#include <string>
#include <vector>

namespace quarnel::mapc {

class FixtureReader {
public:
    FixtureReader(CompileContext& context, FaceReader& faces, ShapeReader& shapes);
    virtual ~FixtureReader() = default;

    // The [[blocks]] and [[stairs]] of zone's table t, appended to zone.blocks.
    void readBlocks(TomlTable& t, ZonePlan& zone);
    // The [[decals]] of zone's table t, appended to zone.decals.
    void readDecals(TomlTable& t, ZonePlan& zone);

private:
    void readBlock(TomlTable& t, ZonePlan& zone, BlockPlan& block, bool readTop);
    void readStairs(TomlTable& t, ZonePlan& zone);
    // Reports at t a fixture of footprint that reaches outside the room's walls (on a wall still
    // counts as inside); fixtures that move are not checked.
    void checkInside(TomlTable& t, const ZonePlan& zone, const std::vector<V2>& footprint,
                     const std::string& what);
    // Reports at t a fixture whose top, at height top, goes through the room's ceiling.
    void checkBelowCeiling(TomlTable& t, const ZonePlan& zone, double top, const std::string& what);

    CompileContext& context;
    FaceReader& faces;
    ShapeReader& shapes;
};

} // namespace quarnel::mapc
