// Checks a compiled level for what would go wrong in the engine: portals without a matching
// portal back, cameras outside their zone or too high above the floor to follow it, names of
// materials, sprites, zones and animations that do not exist, tiles that run past their texture.
#pragma once

#include "levelfile/LevelData.h"
#include "mapc/core/Diagnostics.h"
#include "mapc/core/Geometry.h"
#include "mapc/core/LevelPlaces.h"

#include <string>
#include <vector>

namespace quarnel::mapc {

class LevelChecker {
public:
    virtual ~LevelChecker() = default;

    // The level compiler, after building: errors and warnings go to diagnostics.
    static void check(const LevelData& level, const LevelPlaces& places, Diagnostics& diagnostics);
    // The compiler: the size of the first texture a material shows; false when the material or
    // that texture does not exist.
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

private:
    // The steps of check, in the order their messages come.
    static void checkTextures(const LevelData& level, const LevelPlaces& places, Diagnostics& diagnostics);
    static void checkMaterials(const LevelData& level, const LevelPlaces& places, Diagnostics& diagnostics);
    static void checkAnimations(const LevelData& level, const LevelPlaces& places, Diagnostics& diagnostics);
    static void checkZones(const LevelData& level, const LevelPlaces& places, Diagnostics& diagnostics);
    static void checkLights(const LevelData& level, const LevelPlaces& places, Diagnostics& diagnostics);
    static void checkSky(const LevelData& level, const LevelPlaces& places, Diagnostics& diagnostics);
    static void checkParticles(const LevelData& level, const LevelPlaces& places, Diagnostics& diagnostics);
    static void checkCamera(const LevelData& level, const LevelPlaces& places, Diagnostics& diagnostics);
};

} // namespace quarnel::mapc
