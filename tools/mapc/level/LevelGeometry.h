// Questions about the geometry of a compiled level, asked by its checks and by the assembler: the
// floor under a point as the camera would find it, the texels a tile covers, a material's size.
#pragma once

#include "levelfile/LevelData.h"
#include "mapc/core/Geometry.h"

#include <cstddef>
#include <cstdint>

namespace quarnel::mapc {

class LevelGeometry {
public:
    virtual ~LevelGeometry() = default;

    // The size of the first texture a material shows; false when the material or that texture
    // does not exist.
    static bool textureSize(const LevelData& level, std::int32_t material, int& width, int& height);

    // The floor tile (kind 1, seen from above) right under point, the nearest below it; zoneId -1
    // looks in every zone, otherwise only at tiles of that zone. False when there is none.
    struct FloorHit {
        std::size_t zone = 0; // position in level.zones
        std::size_t tile = 0;
        double height = 0.0;
    };
    static bool floorBelow(const LevelData& level, std::int32_t zoneId, const V3& point, FloorHit& hit);
    // The floor the camera's floor search finds first: tiles of zones in order whose zoneId is
    // zoneId, hit by the probe from point down to 2 × eyeHeight below it.
    static bool floorFollowed(const LevelData& level, std::int32_t zoneId, const V3& point,
                              std::int32_t eyeHeight, FloorHit& hit);

    // The texel range a tile covers of a texture of width × height, computed from its first three
    // vertices the way the engine lays textures (one texel per unit); consistent is false when
    // the other vertices do not lie where their u, v say.
    struct TexelSpan {
        double minS = 0.0, maxS = 0.0, minT = 0.0, maxT = 0.0;
        bool consistent = true;
    };
    static TexelSpan texelSpan(const TileRecord& tile, int width, int height);

    // Height of the tile's plane above (x, z), if the vertical through it crosses the tile.
    static bool heightAt(const TileRecord& tile, double x, double z, double& height);
    // A vertex's position.
    static V3 position(const VertexRecord& vertex);
};

} // namespace quarnel::mapc
