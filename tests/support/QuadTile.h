// Quad tiles for hand-built zones, shared by the light-map tests and the bake benchmark. Header only,
// so that the benchmarks can use it without linking the test support library.
#pragma once

#include "geometry/Vec.h"
#include "world/Tile.h"

#include <memory>

namespace quarnel::test {

// Tests and benchmarks that build zones without a level file: a quad with corners p0 .. p3 and (u, v)
// (0,0), (0,1), (1,1), (1,0), closed and with its plane from vertices 0, 2, 1 as Tile::load leaves it.
// `outward` is where its normal must point (away from whoever sees it); the corner order is reversed
// when needed.
inline std::unique_ptr<Tile> quad(const Vec& p0, const Vec& p1, const Vec& p2, const Vec& p3,
                                  const Vec& outward, int material = 0) {
    auto tile = std::make_unique<Tile>();
    auto place = [&](const Vec& a, const Vec& b, const Vec& c, const Vec& d) {
        tile->vertexCount = 4;
        tile->vertices[0].set(a.x, a.y, a.z, 0.0f, 0.0f);
        tile->vertices[1].set(b.x, b.y, b.z, 0.0f, 1.0f);
        tile->vertices[2].set(c.x, c.y, c.z, 1.0f, 1.0f);
        tile->vertices[3].set(d.x, d.y, d.z, 1.0f, 0.0f);
        tile->vertices[4].assign(tile->vertices[0]);
        tile->fromPoints(tile->vertices[0], tile->vertices[2], tile->vertices[1]);
    };
    place(p0, p1, p2, p3);
    if (tile->normal.dot(outward) < 0.0f) {
        place(p0, p3, p2, p1);
    }
    tile->materialId = material;
    tile->resetWork();
    return tile;
}

} // namespace quarnel::test
