// What the sky and tile passes give a clipped tile before the renderer draws it: a texel
// coordinate for every clip vertex and the fan of triangles the renderer reads. Drawing is the
// renderer's.
#pragma once

namespace quarnel {

class Tile;

class TileHandOff {
public:
    // One texel column (texelU) and row (texelV) per clip vertex, one texel per unit of length
    // along the texture axes that the first three working vertices' u, v give, clamped to the
    // texture of the tile's material (0 without one). Needs the tile clipped.
    static void computeTexelCoordinates(Tile& tile);
    // The fan of clip vertices (0, i + 1, i + 2) into the tile's triangles, clipCount - 2 of them
    // (none below 3 vertices), each with the tile's texel coordinates, surface handle and the
    // colour key of the texture its material shows now. Needs the texel coordinates for a tile
    // that is drawn.
    static void buildTriangles(Tile& tile);
};

} // namespace quarnel
