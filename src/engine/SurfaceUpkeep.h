// The upkeep of the surfaces the tile pass draws: which materials' flip-books move on, which
// textures shift, and when a tile's lit surface is made or made again. Clipping and drawing are
// the engine's and the renderer's.
#pragma once

#include <cstdint>
#include <vector>

namespace quarnel {

class Map;
class MaterialManager;
class SurfaceCache;
class Tile;

class SurfaceUpkeep {
public:
    // Once per frame, after the tiles and the sky are placed: the flip-books of the materials this
    // frame shows (on the visible tiles that are drawn or shift, and on the sky faces in view)
    // move on when their triggers fire; the others wait until a frame shows them. Nothing without
    // a material manager.
    void advanceFlipBooks(MaterialManager* materialManager, const std::vector<Tile*>& visibleTiles,
                          const std::vector<Tile*>& skyFaces);
    // After the flip-books: every visible tile whose texture shifts asks it to (it moves on its own
    // trigger). Nothing without a material manager.
    static void shiftTextures(MaterialManager* materialManager, const std::vector<Tile*>& visibleTiles);
    // The tile's surface: made when the cache has none for it, made again when its texture has
    // changed since, lit as the map's switches say. Needs the map; nothing without a cache.
    static void prepareSurface(Tile& tile, const Map* map, const MaterialManager* materialManager,
                               SurfaceCache* surfaceCache);
    // After a light switch: every cached surface must be made again under the new switches.
    static void clearSurfaces(SurfaceCache* surfaceCache);
    // The light level byte of a surface: level x 255 + 0.5 truncated, of which only the low eight
    // bits count (a level above 1 wraps).
    static std::uint8_t levelByte(float level);

private:
    std::vector<std::uint8_t> materialsShown; // per material: 1 if this frame shows it; keeps its storage
};

} // namespace quarnel
