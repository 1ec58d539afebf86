// Cuts a flat convex surface into the tiles of the level file: pieces no larger than the texture,
// each laid on one texture cell (u and v from 0 to 1, so texel coordinates never run past the
// texture's edge and a light map covers exactly one texture), at most four vertices each, and
// wound so that the tile is seen from the side opposite its `away` normal.
#pragma once

#include "io/RecordCaps.h"
#include "levelfile/LevelData.h"
#include "mapc/core/Geometry.h"

#include <cstddef>
#include <vector>

namespace quarnel::mapc {

// Where the texture lies on a surface: texel column s = dot(p, u) + offsetS, texel row
// t = dot(p, v) + offsetT, with u and v orthonormal directions in the surface's plane. Cells of
// the texture start at whole multiples of its width and height in s and t.
struct TextureFrame {
    V3 u;
    V3 v;
    double offsetS = 0.0;
    double offsetT = 0.0;
};

// The tiles one level may still receive. Each surface is measured in texture cells before it is
// cut; one that would pass the cap is not cut at all and marks the budget exhausted.
struct TileBudget {
    static constexpr std::size_t MaxLevelTiles =
        RecordCaps::cap(RecordCaps::Kind::Tile); // what the engine keeps
    std::size_t left = MaxLevelTiles;
    bool exhausted = false;

    // Takes count tiles; false (and exhausted) when fewer are left.
    bool take(std::size_t count);
};

class SurfaceTiler {
public:
    virtual ~SurfaceTiler() = default;

    // The frame of a wall seen looking along `away` (horizontal): u runs to the viewer's right,
    // v straight down, both anchored in world coordinates so that neighbouring walls line up.
    static TextureFrame wallFrame(const V3& away);
    // The frame of a floor or ceiling plane with unit normal `normal`: u follows +x and v follows
    // -z as far as the plane allows, anchored in world coordinates.
    static TextureFrame flatFrame(const V3& normal);

    // Appends the tiles of `polygon` (convex, planar, at least three corners in either order) to
    // out; every tile copies `prototype` except its vertices. With split false the polygon is
    // only cut into pieces of at most four vertices, and u and v span 0 to 1 over each piece
    // (for portals that are never drawn). Pieces thinner than a hundredth of a unit are dropped.
    // The tiles are taken from budget; a surface that would exceed it adds none.
    static void tile(const std::vector<V3>& polygon, const V3& away, const TextureFrame& frame,
                     int textureWidth, int textureHeight, const TileRecord& prototype, bool split,
                     std::vector<TileRecord>& out, TileBudget& budget);
};

} // namespace quarnel::mapc
