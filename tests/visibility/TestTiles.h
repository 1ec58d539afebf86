// Tiles for the visibility tests, built in memory as Tile::load leaves them: stored vertices closed
// with a copy of the first, the plane from vertices 0, 2, 1, the working vertices equal to the stored.
#pragma once

#include "geometry/Vec.h"
#include "world/Tile.h"

#include <initializer_list>
#include <memory>

namespace quarnel::test {

inline std::unique_ptr<Tile> makeTile(std::initializer_list<Vec> corners, TileKind kind = TileKind::Wall,
                                      int targetZone = 0) {
    auto tile = std::make_unique<Tile>();
    tile->kind = kind;
    tile->targetZone = targetZone;
    tile->animationId = -1;
    int n = 0;
    for (const Vec& corner : corners) {
        tile->vertices[n].set(corner.x, corner.y, corner.z, 0.0f, 0.0f);
        ++n;
    }
    tile->vertexCount = n;
    tile->vertices[n].assign(tile->vertices[0]);
    tile->fromPoints(tile->vertices[0], tile->vertices[2], tile->vertices[1]);
    tile->resetWork();
    return tile;
}

// A square in the plane z = depth centred on (cx, cy). Facing the eye, its normal is +z, so an eye
// at the origin lies behind it and sees it; otherwise the order is reversed and the eye is in front.
inline std::unique_ptr<Tile> square(float cx, float cy, float depth, float half, bool facingEye = true,
                                    TileKind kind = TileKind::Wall, int targetZone = 0) {
    Vec a(cx - half, cy - half, depth);
    Vec b(cx - half, cy + half, depth);
    Vec c(cx + half, cy + half, depth);
    Vec d(cx + half, cy - half, depth);
    if (facingEye) {
        return makeTile({a, b, c, d}, kind, targetZone);
    }
    return makeTile({d, c, b, a}, kind, targetZone);
}

inline std::unique_ptr<Tile> portal(float cx, float cy, float depth, float half, int targetZone) {
    return square(cx, cy, depth, half, true, TileKind::Portal, targetZone);
}

} // namespace quarnel::test
