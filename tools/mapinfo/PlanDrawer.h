// The level drawn from above as SVG for its author, from what the engine loaded: each zone's floor
// filled (sky zones in their own colour), walls, portals, doors and windows, lights with their
// reach, particle systems, the camera with its heading and view cone, and every problem in red at
// its place with its message as the element's tooltip. Zones stacked above one another are drawn
// in separate height bands, one plan each, at one scale.
#pragma once

#include "engine/LevelPlan.h"
#include "mapinfo/LevelInspector.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quarnel {
class Tile;
class Zone;
} // namespace quarnel

namespace quarnel::tools {

class PlanDrawer {
public:
    virtual ~PlanDrawer() = default;

    // The plan of the level the engine holds now (loaded by an inspector), titled with its path.
    // names gives zones their names from the source, by id (may be empty); problems are drawn at
    // the place their message names: a point "(x, y, z)", a zone ("zone 3", "zone 'hall'") or
    // the camera, and listed under the plan when they name none.
    static std::string draw(const std::string& title, const std::map<std::int32_t, std::string>& names,
                            const std::vector<Problem>& problems);
    // The same when the level could not be loaded: no plan, only the problems.
    static std::string drawProblemsOnly(const std::string& title, const std::vector<Problem>& problems);

    // Zones whose heights overlap are one band; a zone that only touches another's floor or
    // ceiling is not. Each entry is the lowest and highest y of one band, lowest band first; the
    // second list gives each zone's band by its position in the map.
    using Bands = LevelPlan::Bands;
    static Bands heightBands();

    // A floor seen from above: a floor tile whose visible side faces up, at a finite place.
    static bool isFloor(const Tile& tile);
    // The lowest and the highest y of a zone's tiles; (0, 0) for a zone without tiles.
    static std::pair<float, float> heightRange(const Zone& zone);

    // Where a light stops adding to its zone's light map: the distance at which its attenuation,
    // with the constant term the bake gives it (1 / pointWeight), falls below half a level
    // (1 / 510); negative when it never does.
    static double reach(float pointWeight, float linear, float quadratic);
};

} // namespace quarnel::tools
