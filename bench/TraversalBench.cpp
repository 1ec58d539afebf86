// Time per frame of the portal traversal, and of the frustum's tile tests alone, on a generated level:
// a 20 x 20 grid of rooms whose walls have a doorway portal into each neighbouring room.
#include "animation/AnimationManager.h"
#include "geometry/Matrix.h"
#include "visibility/Frustum.h"
#include "visibility/PortalTraversal.h"
#include "world/Map.h"
#include "world/Tile.h"
#include "world/Zone.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace quarnel {
namespace {

constexpr int gridSide = 20;
constexpr float roomSize = 256.0f;
constexpr float roomHeight = 128.0f;
constexpr float doorHalfWidth = 32.0f;
constexpr float doorHeight = 96.0f;
constexpr float eyeHeight = 64.0f;

int zoneIdOf(int i, int j) {
    return j * gridSide + i + 1;
}

// Appends a quad to the room, wound so that the room's centre lies behind its plane (tiles are seen
// from their behind side).
void addQuad(Zone& zone, const Vec& centre, const Vec (&corners)[4], TileKind kind, int targetZone) {
    auto tile = std::make_unique<Tile>();
    tile->kind = kind;
    tile->materialId = 1;
    tile->zoneId = zone.id;
    tile->targetZone = targetZone;
    tile->animationId = -1;
    tile->vertexCount = 4;
    for (int k = 0; k < 4; ++k) {
        tile->vertices[k].set(corners[k].x, corners[k].y, corners[k].z, 0.0f, 0.0f);
    }
    tile->vertices[4].assign(tile->vertices[0]);
    tile->fromPoints(tile->vertices[0], tile->vertices[2], tile->vertices[1]);
    if (tile->classify(centre) == PlaneSide::Front) {
        for (int k = 0; k < 4; ++k) {
            tile->vertices[k].set(corners[3 - k].x, corners[3 - k].y, corners[3 - k].z, 0.0f, 0.0f);
        }
        tile->vertices[4].assign(tile->vertices[0]);
        tile->fromPoints(tile->vertices[0], tile->vertices[2], tile->vertices[1]);
    }
    tile->resetWork();
    zone.tiles.push_back(std::move(tile));
}

// One wall of a room: the pieces left and right of the doorway, the lintel, and the doorway itself,
// a portal when a neighbour lies behind it. `along` is the wall's horizontal direction.
void addWall(Zone& zone, const Vec& centre, const Vec& start, const Vec& along, int neighbour) {
    auto at = [&](float s, float y) { return Vec(start.x + along.x * s, y, start.z + along.z * s); };
    const float doorStart = roomSize * 0.5f - doorHalfWidth;
    const float doorEnd = roomSize * 0.5f + doorHalfWidth;
    auto piece = [&](float s0, float s1, float y0, float y1, TileKind kind, int target) {
        const Vec corners[4] = {at(s0, y0), at(s0, y1), at(s1, y1), at(s1, y0)};
        addQuad(zone, centre, corners, kind, target);
    };
    piece(0.0f, doorStart, 0.0f, roomHeight, TileKind::Wall, 0);
    piece(doorEnd, roomSize, 0.0f, roomHeight, TileKind::Wall, 0);
    piece(doorStart, doorEnd, doorHeight, roomHeight, TileKind::Wall, 0);
    if (neighbour != 0) {
        piece(doorStart, doorEnd, 0.0f, doorHeight, TileKind::Portal, neighbour);
    } else {
        piece(doorStart, doorEnd, 0.0f, doorHeight, TileKind::Wall, 0);
    }
}

void addRoom(Map& map, int i, int j) {
    auto zone = std::make_unique<Zone>();
    zone->id = zoneIdOf(i, j);
    const float x0 = static_cast<float>(i) * roomSize;
    const float z0 = static_cast<float>(j) * roomSize;
    const float half = roomSize * 0.5f;
    const Vec centre(x0 + half, roomHeight * 0.5f, z0 + half);
    for (float y : {0.0f, roomHeight}) {
        for (int q = 0; q < 4; ++q) {
            const float qx = x0 + static_cast<float>(q % 2) * half;
            const float qz = z0 + static_cast<float>(q / 2) * half;
            const Vec corners[4] = {Vec(qx, y, qz), Vec(qx + half, y, qz), Vec(qx + half, y, qz + half),
                                    Vec(qx, y, qz + half)};
            addQuad(*zone, centre, corners, TileKind::Floor, 0);
        }
    }
    auto neighbour = [](int ni, int nj) {
        return ni >= 0 && nj >= 0 && ni < gridSide && nj < gridSide ? zoneIdOf(ni, nj) : 0;
    };
    addWall(*zone, centre, Vec(x0, 0, z0), Vec(0, 0, 1), neighbour(i - 1, j));
    addWall(*zone, centre, Vec(x0 + roomSize, 0, z0), Vec(0, 0, 1), neighbour(i + 1, j));
    addWall(*zone, centre, Vec(x0, 0, z0), Vec(1, 0, 0), neighbour(i, j - 1));
    addWall(*zone, centre, Vec(x0, 0, z0 + roomSize), Vec(1, 0, 0), neighbour(i, j + 1));
    map.zones.push_back(std::move(zone));
}

Map& level() {
    static std::unique_ptr<Map> map = [] {
        std::unique_ptr<Map> made{Map::instance()};
        for (int j = 0; j < gridSide; ++j) {
            for (int i = 0; i < gridSide; ++i) {
                addRoom(*made, i, j);
            }
        }
        return made;
    }();
    return *map;
}

// The level has no animations; the traversal still asks the manager for each tile's.
const AnimationManager* animations() {
    static std::unique_ptr<AnimationManager> manager{AnimationManager::instance()};
    return manager.get();
}

std::int64_t tileCount(const Map& map) {
    std::int64_t count = 0;
    for (const auto& zone : map.zones) {
        count += static_cast<std::int64_t>(zone->tiles.size());
    }
    return count;
}

// The camera of one frame: where it stands, in which room, and its heading.
struct Shot {
    Vec eye;
    int zoneId;
    float heading;
};

// Variant 0 looks down a row of rooms through the lined-up doorways, swaying a little; variant 1
// turns on the spot in the middle of the grid.
Shot shotOf(int variant, std::int64_t frame) {
    const float half = roomSize * 0.5f;
    const float step = static_cast<float>(frame % 64) / 64.0f;
    if (variant == 0) {
        const int row = gridSide / 2;
        const float sway = 0.3f * static_cast<float>(std::sin(2.0 * std::numbers::pi * step));
        return {Vec(half, eyeHeight, static_cast<float>(row) * roomSize + half), zoneIdOf(0, row),
                static_cast<float>(1.5 * std::numbers::pi) + sway};
    }
    const int middle = gridSide / 2;
    return {Vec(static_cast<float>(middle) * roomSize + half, eyeHeight,
                static_cast<float>(middle) * roomSize + half),
            zoneIdOf(middle, middle), static_cast<float>(2.0 * std::numbers::pi) * step};
}

// The frame driver's view matrices for a shot, level pitch.
void viewMatrices(const Shot& shot, Matrix& translation, Matrix& yaw, Matrix& pitch) {
    translation.identity();
    yaw.identity();
    pitch.identity();
    Vec position(shot.eye);
    position.scale(-1.0f);
    translation.setTranslation(position);
    yaw.rotationY(shot.heading);
    pitch.rotationX(0.0f);
}

void BM_Traversal(benchmark::State& state) {
    const Map& map = level();
    const int variant = static_cast<int>(state.range(0));
    const Frustum view(640, 400);
    Matrix translation;
    Matrix yaw;
    Matrix pitch;
    Matrix placement;
    std::vector<Tile*> visible;
    PortalTraversal traversal;
    std::int64_t frame = 0;
    std::int64_t tested = 0;
    std::int64_t visits = 0;
    std::int64_t collected = 0;
    for (auto _ : state) {
        const Shot shot = shotOf(variant, frame++);
        viewMatrices(shot, translation, yaw, pitch);
        visible.clear();
        const TraversalFrame traversalFrame{map,       animations(), translation, yaw,    pitch,
                                            placement, 640,          400,         visible};
        traversal.renderZone(traversalFrame, shot.zoneId, view);
        benchmark::DoNotOptimize(visible.data());
        tested += traversal.tilesTested();
        visits += traversal.zoneVisits();
        collected += static_cast<std::int64_t>(visible.size());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["tiles_tested"] = static_cast<double>(tested) / iterations;
    state.counters["zone_visits"] = static_cast<double>(visits) / iterations;
    state.counters["visible_tiles"] = static_cast<double>(collected) / iterations;
    state.counters["level_zones"] = static_cast<double>(map.zones.size());
    state.counters["level_tiles"] = static_cast<double>(tileCount(map));
}
BENCHMARK(BM_Traversal)->Arg(0)->Arg(1)->ArgName("shot");

// The frustum's visibility test over every tile of the level, already in view space, and the clip
// of the ones it keeps.
void BM_FrustumTileTests(benchmark::State& state) {
    Map& map = level();
    const Frustum view(640, 400);
    Matrix translation;
    Matrix yaw;
    Matrix pitch;
    viewMatrices(shotOf(1, 0), translation, yaw, pitch);
    std::vector<Tile*> tiles;
    for (const auto& zone : map.zones) {
        for (const auto& tile : zone->tiles) {
            tile->resetWork();
            tile->transformWork3(translation, yaw, pitch);
            tiles.push_back(tile.get());
        }
    }
    std::int64_t kept = 0;
    for (auto _ : state) {
        for (Tile* tile : tiles) {
            if (view.isTileVisible(*tile)) {
                view.clipTile(*tile);
                ++kept;
            }
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["tiles_tested"] = static_cast<double>(tiles.size());
    state.counters["tiles_kept"] = static_cast<double>(kept) / iterations;
    state.counters["tile_tests_per_s"] =
        benchmark::Counter(static_cast<double>(tiles.size()) * iterations, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrustumTileTests);

} // namespace
} // namespace quarnel

BENCHMARK_MAIN();
