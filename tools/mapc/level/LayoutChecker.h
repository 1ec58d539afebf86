// Checks the layout of a built level for what compiles but cannot be what the author meant: rooms
// that share space beyond a wall, and zones that no portal leads into from the camera's zone.
#pragma once

#include "levelfile/LevelData.h"
#include "mapc/core/Diagnostics.h"
#include "mapc/core/LevelPlan.h"

#include <vector>

namespace quarnel::mapc {

class LayoutChecker {
public:
    virtual ~LayoutChecker() = default;

    // The level compiler, after the level is built without errors: warnings go to diagnostics.
    static void check(const LevelData& level, const std::vector<ZonePlan>& zones, Diagnostics& diagnostics);

    // The area two convex counter-clockwise footprints have in common (0 when they only touch).
    static double sharedArea(const std::vector<V2>& a, const std::vector<V2>& b);

private:
    static void checkOverlaps(const std::vector<ZonePlan>& zones, Diagnostics& diagnostics);
    static void checkReachable(const LevelData& level, const std::vector<ZonePlan>& zones,
                               Diagnostics& diagnostics);
};

} // namespace quarnel::mapc
