#include "mapc/level/LayoutChecker.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

namespace quarnel::mapc {
namespace {

// Rooms whose floors share less than this many square units only touch along a wall.
constexpr double TouchingArea = 1.0;

double area(const std::vector<V2>& polygon) {
    double sum = 0.0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        sum += cross(polygon[i], polygon[(i + 1) % polygon.size()]);
    }
    return sum / 2.0;
}

// The lowest floor of a room and its ceiling: the heights it fills.
void heightsOf(const ZonePlan& zone, double& low, double& high) {
    low = 1e300;
    for (V2 p : zone.footprint) {
        low = std::min(low, zone.floor.at(p));
    }
    high = zone.ceiling;
}

std::string lineOf(const ZonePlan& zone) {
    return zone.place.line > 0 ? " (line " + std::to_string(zone.place.line) + ")" : std::string();
}

} // namespace

double LayoutChecker::sharedArea(const std::vector<V2>& a, const std::vector<V2>& b) {
    // a clipped by every edge of b in turn (Sutherland-Hodgman); both are convex.
    std::vector<V2> polygon = a;
    for (std::size_t i = 0; i < b.size() && !polygon.empty(); ++i) {
        const V2 p = b[i];
        const V2 d = b[(i + 1) % b.size()] - p;
        std::vector<V2> kept;
        for (std::size_t k = 0; k < polygon.size(); ++k) {
            const V2 s = polygon[k];
            const V2 e = polygon[(k + 1) % polygon.size()];
            const double ds = cross(d, s - p);
            const double de = cross(d, e - p);
            if (ds >= 0.0) {
                kept.push_back(s);
            }
            if ((ds >= 0.0) != (de >= 0.0)) {
                kept.push_back(s + (e - s) * (ds / (ds - de)));
            }
        }
        polygon = std::move(kept);
    }
    return polygon.size() < 3 ? 0.0 : std::fabs(area(polygon));
}

void LayoutChecker::check(const LevelData& level, const std::vector<ZonePlan>& zones,
                          Diagnostics& diagnostics) {
    checkOverlaps(zones, diagnostics);
    checkReachable(level, zones, diagnostics);
}

// Two rooms whose floors share an area and whose heights overlap fill the same space: the engine
// keeps zones apart, so both are drawn there, each only from its own side of the portals.
void LayoutChecker::checkOverlaps(const std::vector<ZonePlan>& zones, Diagnostics& diagnostics) {
    for (std::size_t b = 0; b < zones.size(); ++b) {
        if (!zones[b].isRoom) {
            continue;
        }
        double lowB = 0.0, highB = 0.0;
        heightsOf(zones[b], lowB, highB);
        for (std::size_t a = 0; a < b; ++a) {
            if (!zones[a].isRoom) {
                continue;
            }
            double lowA = 0.0, highA = 0.0;
            heightsOf(zones[a], lowA, highA);
            if (std::min(highA, highB) - std::max(lowA, lowB) <= 1e-6) {
                continue; // one above the other
            }
            const double shared = sharedArea(zones[a].footprint, zones[b].footprint);
            if (shared >= TouchingArea) {
                diagnostics.warning(zones[b].place, "zone '" + zones[b].name + "' overlaps zone '" +
                                                        zones[a].name + "'" + lineOf(zones[a]) + " by " +
                                                        number(shared) +
                                                        " square units; rooms may share a wall, not space");
            }
        }
    }
}

// Zones that no chain of portals joins to the camera's zone: the camera never sees or enters them.
void LayoutChecker::checkReachable(const LevelData& level, const std::vector<ZonePlan>& zones,
                                   Diagnostics& diagnostics) {
    std::map<std::int32_t, std::size_t> byId;
    for (std::size_t z = 0; z < level.zones.size(); ++z) {
        byId.emplace(level.zones[z].id, z);
    }
    const auto start = byId.find(level.camera.currentZone);
    if (start == byId.end()) {
        return;
    }
    std::set<std::size_t> reached = {start->second};
    std::vector<std::size_t> pending = {start->second};
    while (!pending.empty()) {
        const std::size_t z = pending.back();
        pending.pop_back();
        for (const TileRecord& tile : level.zones[z].tiles) {
            const auto target = byId.find(tile.targetZone);
            if (tile.kind == 3 && target != byId.end() && reached.insert(target->second).second) {
                pending.push_back(target->second);
            }
        }
    }
    const std::string& cameraZone = start->second < zones.size() ? zones[start->second].name : "";
    for (std::size_t z = 0; z < level.zones.size() && z < zones.size(); ++z) {
        if (reached.count(z) == 0) {
            diagnostics.warning(zones[z].place,
                                "zone '" + zones[z].name + "' cannot be reached from the camera's zone '" +
                                    cameraZone +
                                    "': no opening or portal leads into it, so it is never seen");
        }
    }
}

} // namespace quarnel::mapc
