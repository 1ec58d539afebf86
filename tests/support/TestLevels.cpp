/*
 * Builds a level in memory on top of LevelData::minimal() and turns levels into file bytes with
 * MapWriter. The records refer to each other by list position or by zone id, so moving or removing
 * a push can silently redirect a material, a portal or a particle system.
 */
#include "support/TestLevels.h"

#include "levelfile/MapWriter.h"

namespace quarnel::test {

LevelData fullLevel() {
    LevelData level = LevelData::minimal();
    TextureRecord keyed = TextureRecord::solid(64, 32, 10, 200, 30);
    keyed.colorKey = 3;
    for (std::size_t i = 0; i < keyed.pixels.size(); ++i) {
        // The indices cycle through 0 to 6, so the key index 3 really occurs in the picture, as do
        // the six colours set below.
        keyed.pixels[i] = static_cast<std::uint8_t>(i % 7);
    }
    for (int c = 1; c < 7; ++c) {
        keyed.setColor(c, static_cast<std::uint8_t>(c * 30), 5, static_cast<std::uint8_t>(255 - c));
    }
    level.textures.push_back(keyed);
    // The frames are texture 1, the keyed one just pushed, then texture 0 from the minimal level.
    level.materials.push_back({7, {1, 0}});

    ZoneRecord second = ZoneRecord::box(2, {256.0, 0.0, -256.0}, {768.0, 256.0, 256.0}, 1);
    second.skyVisible = true;
    second.tiles[1].shiftMode = 2;
    second.tiles[3].animationId = 1;
    level.zones.push_back(second);
    // A portal in the first zone's x = high wall, seen from inside the first zone.
    TileRecord portal = level.zones[0].tiles[3];
    // The copied wall tile supplies the corners; only the fields that make it a portal change. The
    // target 2 is the id given to the second zone, not its position in the list.
    portal.kind = 3;
    portal.targetZone = 2;
    portal.materialId = 0;
    level.zones[0].tiles.push_back(portal);

    ZoneLightRecord lights;
    lights.zoneId = 1;
    lights.ambientWeight = 0.5;
    lights.directionalWeight = 0.25;
    lights.pointWeight = 1.25;
    LightRecord light;
    light.position = {10.0, 128.0, 20.0};
    light.castsShadows = 1;
    light.constantAttenuation = 1.0;
    light.linearAttenuation = 0.01;
    light.quadraticAttenuation = 0.0001;
    lights.lights.push_back(light);
    level.lightZones.push_back(lights);
    ZoneLightRecord other;
    other.zoneId = 2;
    level.lightZones.push_back(other);

    level.skyBoxMaterials = {0, 1, 0, 1, 0, 1};
    AnimationRecord door;
    door.kind = 1;
    AnimationRecord partner; // the other wing of the sliding door
    partner.kind = 2;
    AnimationRecord tumbler;
    tumbler.kind = 30;
    level.animations = {door, partner, tumbler};

    SpriteRecord glow;
    glow.width = 4;
    glow.height = 2;
    for (int i = 0; i < 8; ++i) {
        glow.pixels.insert(glow.pixels.end(), {static_cast<std::uint8_t>(i * 30), 255, 128, 0});
    }
    // The 8 copied pixels fill 2 × 4 just as they fill 4 × 2, so only the size changes.
    SpriteRecord spark = glow;
    spark.width = 2;
    spark.height = 4;
    level.sprites = {glow, spark};
    ParticleSystemRecord system;
    system.zone = 1;
    system.kind = 4;
    system.position = {0.0, 50.0, 100.0};
    system.spriteIndices = {0, 1};
    level.particleSystems.push_back(system);
    return level;
}

std::vector<std::uint8_t> bytesOf(const LevelData& level) {
    return MapWriter().write(level);
}

} // namespace quarnel::test
