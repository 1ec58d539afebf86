// The plan's model: each floor tile's edges, each vertical tile's line on the floor, each light and
// particle system, sorted into the bands of the zones' heights.
#include "engine/LevelPlan.h"

#include "animation/Animation.h"
#include "animation/AnimationManager.h"
#include "effects/PartikelManager.h"
#include "effects/PartikelSystem.h"
#include "lighting/LightPoint.h"
#include "world/Map.h"
#include "world/Tile.h"
#include "world/Zone.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace quarnel {

namespace {

// Half of 1/255: the brightness at which reach lets a light end.
constexpr double HalfLevel = 1.0 / 510.0;

// The bound of 1e30 lies far below the float limit of about 3.4e38, so differences between two
// accepted places stay finite.
bool finitePlace(float x, float z) {
    return std::isfinite(x) && std::isfinite(z) && std::fabs(x) <= 1e30f && std::fabs(z) <= 1e30f;
}

} // namespace

// The first accepted point sets all four sides, so the box doesn't stretch to the origin. Points
// that finitePlace rejects leave it unchanged.
void LevelPlan::Box::add(float x, float z) {
    if (!finitePlace(x, z)) {
        return;
    }
    if (empty) {
        minX = maxX = x;
        minZ = maxZ = z;
        empty = false;
        return;
    }
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minZ = std::min(minZ, z);
    maxZ = std::max(maxZ, z);
}

// One bad vertex rules out the whole tile, and so does having no vertices; planLine relies on that
// when it takes vertex 0. Heights are not checked, as the plan uses only x and z.
bool LevelPlan::drawable(const Tile& tile) {
    for (int i = 0; i < tile.vertexCount; ++i) {
        const Vertex& v = tile.vertices[static_cast<std::size_t>(i)];
        if (!finitePlace(v.x, v.z)) {
            return false;
        }
    }
    return tile.vertexCount > 0;
}

// The kind alone does not decide: a tile of kind Floor whose normal has y = +1 is not taken as a
// floor.
bool LevelPlan::isFloor(const Tile& tile) {
    return tile.kind == TileKind::Floor && tile.normal.y < -0.5f && drawable(tile);
}

// Seen from above, a vertical tile collapses to a line, whose ends are the two vertices farthest
// apart in x and z. For a wall 4 wide, the bottom edge gives 16; the diagonal also gives 16 but
// does not replace it, so the first pair found stays. The pointers lead into the tile and are
// valid only as long as its vertices.
std::pair<const Vertex*, const Vertex*> LevelPlan::planLine(const Tile& tile) {
    std::pair<const Vertex*, const Vertex*> best{&tile.vertices[0], &tile.vertices[0]};
    double longest = -1.0;
    for (int i = 0; i < tile.vertexCount; ++i) {
        for (int j = i + 1; j < tile.vertexCount; ++j) {
            const Vertex& a = tile.vertices[static_cast<std::size_t>(i)];
            const Vertex& b = tile.vertices[static_cast<std::size_t>(j)];
            const double dx = a.x - b.x;
            const double dz = a.z - b.z;
            if (dx * dx + dz * dz > longest) {
                longest = dx * dx + dz * dz;
                best = {&a, &b};
            }
        }
    }
    return best;
}

// A NaN height is passed over, because std::min and std::max return their first argument when the
// comparison fails; swapping the arguments would let it in. `low` stays above `high` only if no
// height was taken, and the range is then 0 to 0.
std::pair<float, float> LevelPlan::heightRange(const Zone& zone) {
    float low = std::numeric_limits<float>::max();
    float high = std::numeric_limits<float>::lowest();
    for (const auto& tile : zone.tiles) {
        for (int i = 0; i < tile->vertexCount; ++i) {
            low = std::min(low, tile->vertices[static_cast<std::size_t>(i)].y);
            high = std::max(high, tile->vertices[static_cast<std::size_t>(i)].y);
        }
    }
    return low > high ? std::pair<float, float>{0.0f, 0.0f} : std::pair<float, float>{low, high};
}

// Ranges 0 to 3, 3 to 6 and 5 to 8 give two bands: the second only touches the first and opens a
// new one, the third overlaps it and stretches it to 3 to 8. `ofZone` is indexed by the zone's
// place in the map, not by its id.
LevelPlan::Bands LevelPlan::heightBands(const Map& map) {
    const std::size_t count = map.zones.size();
    std::vector<std::pair<float, float>> ranges(count);
    for (std::size_t i = 0; i < count; ++i) {
        ranges[i] = heightRange(*map.zones[i]);
    }
    // Sorted by their bottoms, zones whose ranges overlap (more than touching) chain into one band.
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // Equal bottoms fall back to the index, since std::sort promises no order for ties and
        // band numbers should not depend on it.
        return ranges[a].first < ranges[b].first || (ranges[a].first == ranges[b].first && a < b);
    });
    Bands bands;
    bands.ofZone.assign(count, 0);
    for (std::size_t i : order) {
        if (bands.heights.empty() || !(ranges[i].first < bands.heights.back().second)) {
            bands.heights.push_back(ranges[i]);
        } else {
            // The maximum matters for a range inside the band: after 0 to 10, a zone of 2 to 4
            // must not lower the top to 4.
            bands.heights.back().second = std::max(bands.heights.back().second, ranges[i].second);
        }
        bands.ofZone[i] = static_cast<int>(bands.heights.size()) - 1;
    }
    return bands;
}

// Solves 1 / (constant + l d + q d^2) = HalfLevel for the distance d. With weight 1 the limit is
// 510 - 1 = 509, so a linear factor of 1 alone reaches 509 and a quadratic factor of 1 alone about
// 22.6. A light too weak to exceed HalfLevel even at its own place gets 0.
double LevelPlan::reach(float pointWeight, float linear, float quadratic) {
    const double constant = 1.0 / static_cast<double>(pointWeight);
    const double limit = 1.0 / HalfLevel - constant; // q d^2 + l d may grow this far
    // Written as a negation so that a NaN limit also ends here.
    if (!(limit > 0.0)) {
        return 0.0;
    }
    const double q = quadratic;
    const double l = linear;
    if (q > 0.0) {
        return (-l + std::sqrt(l * l + 4.0 * q * limit)) / (2.0 * q);
    }
    if (q == 0.0 && l > 0.0) {
        return limit / l;
    }
    // Without a usable falloff no end can be computed; -1 says so, apart from the 0 of a light
    // that reaches nowhere.
    return -1.0;
}

LevelPlan::Kind LevelPlan::wallKind(const Tile& tile, const AnimationManager* animations) {
    if (tile.animationId < 0 || animations == nullptr) {
        return Kind::Wall;
    }
    const Animation* animation = animations->find(tile.animationId);
    if (animation == nullptr) {
        return Kind::Wall;
    }
    // The first channel is skipped on purpose of the test: steps only there, or none at all, make
    // a Door, while a step in a later channel makes it Moving. Starting at begin() + 1 needs at
    // least one channel.
    const bool turns = std::any_of(animation->steps.begin() + 1, animation->steps.end(),
                                   [](const auto& channel) { return !channel.empty(); });
    return turns ? Kind::Moving : Kind::Door;
}

// Replaces the whole previous plan. The bands come first, because boxes, segments and marks all
// refer to them by number.
void LevelPlan::build(const Map& map, const AnimationManager* animations, const PartikelManager* particles) {
    segments.clear();
    marks.clear();
    bands = heightBands(map);
    // At least one box exists even for a map without zones, so boxOf(0) has an entry to return.
    boxes.assign(std::max<std::size_t>(bands.heights.size(), 1), Box{});
    for (std::size_t i = 0; i < map.zones.size(); ++i) {
        const Zone& zone = *map.zones[i];
        const int band = bands.ofZone[i];
        Box& box = boxes[static_cast<std::size_t>(band)];
        for (const auto& tile : zone.tiles) {
            if (!drawable(*tile)) {
                continue;
            }
            // Tiles that get no segment below still widen the box; lights and particle systems do
            // not.
            for (int k = 0; k < tile->vertexCount; ++k) {
                box.add(tile->vertices[static_cast<std::size_t>(k)].x,
                        tile->vertices[static_cast<std::size_t>(k)].z);
            }
            const bool vertical = std::fabs(tile->normal.y) < 0.5f;
            if (isFloor(*tile)) {
                const Kind kind = zone.skyVisible ? Kind::SkyFloor : Kind::Floor;
                for (int k = 0; k < tile->vertexCount; ++k) {
                    const Vertex& a = tile->vertices[static_cast<std::size_t>(k)];
                    // The modulo closes the outline: with four vertices, the last edge runs from
                    // vertex 3 back to vertex 0.
                    const Vertex& b = tile->vertices[static_cast<std::size_t>((k + 1) % tile->vertexCount)];
                    segments.push_back(Segment{a.x, a.z, b.x, b.z, kind, band});
                }
            } else if (vertical && (tile->kind == TileKind::Portal || tile->kind == TileKind::Wall)) {
                const auto [a, b] = planLine(*tile);
                const Kind kind = tile->kind == TileKind::Portal
                                      ? (tile->materialId != 0 ? Kind::Window : Kind::Portal)
                                      : wallKind(*tile, animations);
                segments.push_back(Segment{a->x, a->z, b->x, b->z, kind, band});
            }
        }
        for (const auto& light : zone.lights) {
            if (finitePlace(light->position.x, light->position.z)) {
                marks.push_back(Mark{light->position.x, light->position.z, Kind::Light, band});
            }
        }
    }
    if (particles != nullptr) {
        // A system carries only a zone id, so its band has to be looked up, whereas a light takes
        // the band of the zone that holds it.
        for (const auto& system : particles->systems) {
            if (finitePlace(system->position.x, system->position.z)) {
                marks.push_back(Mark{system->position.x, system->position.z, Kind::Particles,
                                     bandOf(map, system->zone, system->position.y)});
            }
        }
    }
    // Floors first, so the walls, portals and doors are drawn over their edges.
    std::stable_sort(segments.begin(), segments.end(), [](const Segment& a, const Segment& b) {
        const bool floorA = a.kind == Kind::Floor || a.kind == Kind::SkyFloor;
        const bool floorB = b.kind == Kind::Floor || b.kind == Kind::SkyFloor;
        // Two floors, or two other segments, compare as equal, and the stable sort keeps them in
        // the order they were added.
        return floorA && !floorB;
    });
}

// Accepts the -1 that bandOf can return and answers it with an empty box.
LevelPlan::Box LevelPlan::boxOf(int band) const {
    if (band < 0 || static_cast<std::size_t>(band) >= boxes.size()) {
        return Box{};
    }
    return boxes[static_cast<std::size_t>(band)];
}

// The zone id decides first, then the first band whose range holds y, both ends included: at y =
// 3, bands 0 to 3 and 3 to 8 give band 0. If neither fits, band 0 is the fallback, and -1 means
// there are no bands.
int LevelPlan::bandOf(const Map& map, std::int32_t zone, float y) const {
    for (std::size_t i = 0; i < map.zones.size() && i < bands.ofZone.size(); ++i) {
        if (map.zones[i]->id == zone) {
            return bands.ofZone[i];
        }
    }
    for (std::size_t b = 0; b < bands.heights.size(); ++b) {
        if (y >= bands.heights[b].first && y <= bands.heights[b].second) {
            return static_cast<int>(b);
        }
    }
    return bands.heights.empty() ? -1 : 0;
}

} // namespace quarnel
