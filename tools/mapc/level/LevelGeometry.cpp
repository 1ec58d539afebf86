/*
 * Answers point and texture queries on level tiles with vector arithmetic and keeps no state. Both
 * floor searches walk zones and tiles in stored order and pass each candidate to heightAt, which
 * decides whether the vertical through the point meets the tile and at what height. The texture
 * side stands apart: texelSpan lays a tile's vertices out in texels for a size such as textureSize
 * finds. The queries that return bool leave their output parameters untouched on false.
 */
#include "mapc/level/LevelGeometry.h"

#include <algorithm>
#include <cmath>

namespace quarnel::mapc {

// Tests in the x, z plane whether the point lies on the same side of each edge, which suits convex
// tiles of either winding; the winding itself is judged afterwards by the normal.
bool LevelGeometry::heightAt(const TileRecord& tile, double x, double z, double& height) {
    const std::size_t n = tile.vertices.size();
    if (n < 3) {
        return false;
    }
    double sign = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const VertexRecord& a = tile.vertices[i];
        const VertexRecord& b = tile.vertices[(i + 1) % n];
        const double c = (b.x - a.x) * (z - a.z) - (b.z - a.z) * (x - a.x);
        // A point on an edge's line has no side, so the edge is skipped and points on the border
        // count as inside.
        if (std::fabs(c) < 1e-9) {
            continue;
        }
        if (sign == 0.0) {
            sign = c;
        } else if ((c > 0.0) != (sign > 0.0)) {
            return false;
        }
    }
    const V3 p0 = position(tile.vertices[0]);
    // Corners (0,0), (0,1), (1,1) in x, z give normal.y = -1 and pass; the reverse order gives a
    // positive value and is refused below. A vertical tile gives 0, which must not reach the
    // division.
    const V3 normal = cross(position(tile.vertices[2]) - p0, position(tile.vertices[1]) - p0);
    if (std::fabs(normal.y) < 1e-12) {
        return false;
    }
    // Seen from above: the plane's normal points down, away from the viewer.
    if (normal.y >= 0.0) {
        return false;
    }
    height = p0.y - (normal.x * (x - p0.x) + normal.z * (z - p0.z)) / normal.y;
    return true;
}

V3 LevelGeometry::position(const VertexRecord& v) {
    return {v.x, v.y, v.z};
}

bool LevelGeometry::floorBelow(const LevelData& level, std::int32_t zoneId, const V3& point, FloorHit& hit) {
    bool found = false;
    for (std::size_t z = 0; z < level.zones.size(); ++z) {
        const ZoneRecord& zone = level.zones[z];
        for (std::size_t t = 0; t < zone.tiles.size(); ++t) {
            const TileRecord& tile = zone.tiles[t];
            if (tile.kind != 1 || (zoneId != -1 && tile.zoneId != zoneId)) {
                continue;
            }
            double height = 0.0;
            // The small tolerance keeps a floor at exactly the point's height despite rounding. Of
            // two floors at equal height the first one stays.
            if (heightAt(tile, point.x, point.z, height) && height <= point.y + 1e-6 &&
                (!found || height > hit.height)) {
                hit = {z, t, height};
                found = true;
            }
        }
    }
    return found;
}

bool LevelGeometry::floorFollowed(const LevelData& level, std::int32_t zoneId, const V3& point,
                                  std::int32_t eyeHeight, FloorHit& hit) {
    // With point.y 100 and eyeHeight 40, floors from 100 down to 20 qualify.
    const double lowest = point.y - 2.0 * eyeHeight;
    for (std::size_t z = 0; z < level.zones.size(); ++z) {
        const ZoneRecord& zone = level.zones[z];
        for (std::size_t t = 0; t < zone.tiles.size(); ++t) {
            const TileRecord& tile = zone.tiles[t];
            if (tile.kind != 1 || tile.zoneId != zoneId) {
                continue;
            }
            double height = 0.0;
            // The first match wins even if a later tile is higher, so tile order matters here,
            // unlike in floorBelow.
            if (heightAt(tile, point.x, point.z, height) && height <= point.y && height >= lowest) {
                hit = {z, t, height};
                return true;
            }
        }
    }
    return false;
}

LevelGeometry::TexelSpan LevelGeometry::texelSpan(const TileRecord& tile, int width, int height) {
    TexelSpan span;
    if (tile.vertices.size() < 3) {
        span.consistent = false;
        return span;
    }
    const VertexRecord* v = tile.vertices.data();
    double U[3], Vt[3];
    for (int k = 0; k < 3; ++k) {
        U[k] = v[k].u * width;
        Vt[k] = v[k].v * height;
    }
    double c[3] = {0, 0, 0}, d[3] = {0, 0, 0};
    for (int axis = 0; axis < 3; ++axis) {
        auto coord = [axis](const VertexRecord& p) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };
        const V3 f{coord(v[1]) - coord(v[0]), U[1] - U[0], Vt[1] - Vt[0]};
        const V3 g{coord(v[2]) - coord(v[0]), U[2] - U[0], Vt[2] - Vt[0]};
        const V3 n = cross(f, g);
        if (n.x != 0.0) {
            // Solves the plane through three (coordinate, U, V) points for the change of this
            // coordinate per texel. n.x depends on U and V alone, so it is zero for all three axes
            // or for none.
            c[axis] = -n.y / n.x;
            d[axis] = -n.z / n.x;
        }
    }
    const V3 C = normalized(V3{c[0], c[1], c[2]});
    const V3 D = normalized(V3{d[0], d[1], d[2]});
    const V3 p0 = position(v[0]);
    span.minS = span.minT = 1e300;
    span.maxS = span.maxT = -1e300;
    for (const VertexRecord& q : tile.vertices) {
        const double s = dot(C, position(q) - p0) + U[0];
        const double t = dot(D, position(q) - p0) + Vt[0];
        span.minS = std::min(span.minS, s);
        span.maxS = std::max(span.maxS, s);
        span.minT = std::min(span.minT, t);
        span.maxT = std::max(span.maxT, t);
        // Normalizing made one texel one unit long: a 128 unit edge with u from 0 to 1 on a 64
        // texel texture gives s = 128 against 64, so the span is inconsistent.
        if (std::fabs(s - q.u * width) > 0.05 || std::fabs(t - q.v * height) > 0.05) {
            span.consistent = false;
        }
    }
    return span;
}

bool LevelGeometry::textureSize(const LevelData& level, std::int32_t material, int& width, int& height) {
    if (material < 0 || material >= std::int32_t(level.materials.size())) {
        return false;
    }
    const MaterialRecord& record = level.materials[std::size_t(material)];
    if (record.textureIndices.empty() || record.textureIndices[0] < 0 ||
        record.textureIndices[0] >= std::int32_t(level.textures.size())) {
        return false;
    }
    width = level.textures[std::size_t(record.textureIndices[0])].width;
    height = level.textures[std::size_t(record.textureIndices[0])].height;
    return true;
}

} // namespace quarnel::mapc
