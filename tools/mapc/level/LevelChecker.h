// Checks a compiled level for what would go wrong in the engine: portals without a matching
// portal back, cameras outside their zone or too high above the floor to follow it, names of
// materials, sprites, zones and animations that do not exist, tiles that run past their texture.
#pragma once

#include "levelfile/LevelData.h"
#include "mapc/core/Diagnostics.h"
#include "mapc/core/LevelPlaces.h"

#include <string>
#include <vector>

namespace quarnel::mapc {

class LevelChecker {
public:
    virtual ~LevelChecker() = default;

    // The level compiler, after building: errors and warnings go to diagnostics.
    static void check(const LevelData& level, const LevelPlaces& places, Diagnostics& diagnostics);

private:
    // The steps of check, in the order their messages come.
    static void checkTextures(const LevelData& level, const LevelPlaces& places, Diagnostics& diagnostics);
    static void checkMaterials(const LevelData& level, const LevelPlaces& places, Diagnostics& diagnostics);
    static void checkAnimations(const LevelData& level, const LevelPlaces& places, Diagnostics& diagnostics);
    static void checkZones(const LevelData& level, const LevelPlaces& places, Diagnostics& diagnostics);
    static void checkLights(const LevelData& level, const LevelPlaces& places, Diagnostics& diagnostics);
    static void checkSky(const LevelData& level, const LevelPlaces& places, Diagnostics& diagnostics);
    static void checkOpenZones(const LevelData& level, const LevelPlaces& places, Diagnostics& diagnostics);
    static void checkParticles(const LevelData& level, const LevelPlaces& places, Diagnostics& diagnostics);
    static void checkCamera(const LevelData& level, const LevelPlaces& places, Diagnostics& diagnostics);
};

} // namespace quarnel::mapc
