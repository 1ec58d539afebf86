// Plans for the room builders' tests, written by hand instead of read from a source: boxes with
// every face painted with a 64 × 64 material, and the measures the tests take of built tiles.
#pragma once

#include "CompileHelpers.h"
#include "levelfile/LevelData.h"
#include "mapc/core/Geometry.h"
#include "mapc/core/LevelPlan.h"
#include "mapc/rooms/FacePainter.h"

#include <cmath>
#include <string>
#include <vector>

namespace quarnel::test {

// Every material 0 to 9 shows a 64 × 64 texture; others do not exist.
inline mapc::FacePainter::TextureSize squareTextures() {
    return [](std::int32_t material, int& width, int& height) {
        width = height = 64;
        return material >= 0 && material < 10;
    };
}

// A box zone from (x0, z0) to (x1, z1) between floor and ceiling, its faces in material 1.
inline mapc::ZonePlan boxZone(const std::string& name, std::int32_t id, double x0, double z0, double x1,
                              double z1, double floor = 0.0, double ceiling = 128.0) {
    mapc::ZonePlan zone;
    zone.name = name;
    zone.id = id;
    zone.isRoom = true;
    zone.footprint = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
    zone.floor.base = floor;
    zone.ceiling = ceiling;
    mapc::FacePlan face;
    face.material = 1;
    zone.floorFace = zone.ceilingFace = face;
    zone.wallFaces.assign(4, face);
    return zone;
}

// Area of a planar tile.
inline double areaOf(const TileRecord& tile) {
    mapc::V3 sum;
    const mapc::V3 a = positionOf(tile.vertices[0]);
    for (std::size_t i = 1; i + 1 < tile.vertices.size(); ++i) {
        sum = sum + mapc::cross(positionOf(tile.vertices[i]) - a, positionOf(tile.vertices[i + 1]) - a);
    }
    return 0.5 * mapc::length(sum);
}

// The summed area of the tiles for which keep(tile) holds.
template <typename Keep> double areaWhere(const std::vector<TileRecord>& tiles, Keep keep) {
    double area = 0.0;
    for (const TileRecord& tile : tiles) {
        if (keep(tile)) {
            area += areaOf(tile);
        }
    }
    return area;
}

// Lowest and highest y of a tile.
inline double lowestOf(const TileRecord& tile) {
    double y = 1e300;
    for (const VertexRecord& v : tile.vertices) {
        y = std::min(y, v.y);
    }
    return y;
}
inline double highestOf(const TileRecord& tile) {
    double y = -1e300;
    for (const VertexRecord& v : tile.vertices) {
        y = std::max(y, v.y);
    }
    return y;
}

} // namespace quarnel::test
