// Reads lights, lighting weights and particle systems, both those written inside a zone and the
// top-level [[lighting]] and [[particles]] tables that name their zone.
#pragma once

#include "mapc/core/CompileContext.h"
#include "mapc/core/LevelPlan.h"
#include "mapc/core/TomlTable.h"
#include "mapc/pictures/PictureReader.h"

#include <vector>

namespace quarnel::mapc {

class ZoneReader;

class LightReader {
public:
    // pictures must have read the sprites before any particles are read.
    LightReader(CompileContext& context, PictureReader& pictures);
    virtual ~LightReader() = default;

    // ZoneReader and readLighting: one light, its attenuation from its radius and the point share.
    void readLight(TomlTable& t, double pointShare, LightRecord& light);
    // Ambient, directional and point weights of a light entry, and the point share they give.
    double readWeights(TomlTable& t, ZoneLightRecord& entry);
    // ZoneReader and readParticles: kind, position and sprites of one particle system.
    void readParticle(TomlTable& p, ParticleSystemRecord& system);
    // LevelCompiler, after building: the zones' own lighting, then every [[lighting]] table.
    void readLighting(TomlTable& top, ZoneReader& zoneReader);
    // LevelCompiler, after the lighting: the zones' own particles, then every [[particles]] table.
    void readParticles(TomlTable& top, ZoneReader& zoneReader);

private:
    CompileContext& context;
    PictureReader& pictures;
};

} // namespace quarnel::mapc
