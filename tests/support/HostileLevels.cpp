/*
 * Builds levels that stay small as data but make a bake or a frame do far more work than their
 * size suggests. Each builder starts from the minimal level, adds records in loops sized by its
 * arguments and returns the level by value, so calls share nothing but the constant texture
 * corners. The grids of tiles and lights wrap by remainder, which keeps their coordinates in a
 * fixed range however large the counts grow.
 */
#include "support/HostileLevels.h"

#include <cstdint>

namespace quarnel::test {

namespace {

constexpr double uv[4][2] = {{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}};

// A square of the plane z = z seen from the side of smaller z, x and y from low to high.
TileRecord wallSquare(double x0, double y0, double x1, double y1, double z, std::int32_t materialId) {
    TileRecord tile;
    tile.kind = 2;
    tile.materialId = materialId;
    tile.zoneId = 1;
    // The order of the corners decides which side the tile faces; reversed, the square would turn
    // away from smaller z. Corner i takes uv[i], so u grows with y and v with x.
    const double corners[4][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    for (int i = 0; i < 4; ++i) {
        tile.vertices.push_back({corners[i][0], corners[i][1], z, uv[i][0], uv[i][1]});
    }
    return tile;
}

// The level's zone 1 looks along +z from (0, 64, 0) with eye height 64, as the minimal level does.
LevelData lookingAlongZ() {
    return LevelData::minimal();
}

// Zone 1's light record without lights yet, lit by nothing but its point lights.
ZoneLightRecord pointLightOnly() {
    ZoneLightRecord lights;
    lights.zoneId = 1;
    lights.ambientWeight = 0.0;
    lights.directionalWeight = 0.0;
    lights.pointWeight = 1.0;
    return lights;
}

} // namespace

LevelData bakeFlood(int receivers, int blockers) {
    LevelData level = lookingAlongZ();
    ZoneRecord& zone = level.zones[0];
    // A copy and not a reference, because the push_back calls below may move the tile array and
    // leave a reference into it dangling.
    const TileRecord floor = zone.tiles[0];
    for (int i = 0; i < receivers; ++i) {
        TileRecord tile = floor;
        const double corners[4][2] = {{-32.0, -32.0}, {-32.0, 32.0}, {32.0, 32.0}, {32.0, -32.0}};
        tile.vertices.clear();
        for (int k = 0; k < 4; ++k) {
            tile.vertices.push_back({corners[k][0], 0.0, corners[k][1], uv[k][0], uv[k][1]});
        }
        zone.tiles.push_back(tile);
    }
    for (int i = 0; i < blockers; ++i) {
        TileRecord tile = floor;
        // Columns repeat after 81 blockers and heights after 80, so 6480 blockers stand at
        // different points before the first comes back. Blocker 100 stands at x = -3, z = -2, y =
        // 40.
        const double x = static_cast<double>(i % 9 - 4);
        const double z = static_cast<double>((i / 9) % 9 - 4);
        const double y = 20.0 + static_cast<double>(i % 80);
        tile.vertices = {{x, y, z, 0.0, 0.0}};
        zone.tiles.push_back(tile);
    }
    ZoneLightRecord lights = pointLightOnly();
    for (int i = 0; i < 255; ++i) {
        LightRecord light;
        // The lights fill a 16 by 16 grid except its last cell. The farthest pair is the light at
        // (-8, 128, -8) and the receiver corner (32, 0, 32), about 139.9 units apart.
        light.position = {static_cast<double>(i % 16) - 8.0, 128.0, static_cast<double>(i / 16) - 8.0};
        light.castsShadows = 1;
        light.constantAttenuation = 1.0;
        light.linearAttenuation = 2.0; // 1 / (1 + 2d) at 128 to 140 units: each light adds 1
        lights.lights.push_back(light);
    }
    level.lightZones.push_back(lights);
    return level;
}

LevelData bakeCrowd(int receivers, int bystanders) {
    LevelData level = bakeFlood(receivers, 0);
    for (int i = 0; i < bystanders; ++i) {
        // z runs from -200 to 199 and starts again at bystander 400. The lights keep within 8
        // units of the axis in x and the receivers within 32, so x = 200 is far outside the space
        // between them.
        const double z = -200.0 + static_cast<double>(i % 400);
        TileRecord tile = wallSquare(200.0, 10.0, 202.0, 12.0, z, 0);
        tile.vertices.pop_back();
        level.zones[0].tiles.push_back(tile);
    }
    return level;
}

LevelData bakeSkips(int receivers, int casters, int lights, bool shadows) {
    LevelData level = lookingAlongZ();
    ZoneRecord& zone = level.zones[0];
    const TileRecord floor = zone.tiles[0];
    for (int i = 0; i < receivers; ++i) {
        TileRecord tile = floor;
        // The grid is 200 by 200, so receiver 40000 falls on receiver 0. Division and remainder go
        // from left to right: receiver 201 has 201 / 200 % 200 = 1 and stands at x = -99, z = -99.
        tile.vertices = {{static_cast<double>(i % 200) - 100.0, 10.0, static_cast<double>(i / 200 % 200) - 100.0,
                          0.0, 0.0}};
        zone.tiles.push_back(tile);
    }
    for (int i = 0; i < casters; ++i) {
        // Seen from below (smaller y): the light above lies in front of each.
        const double x = static_cast<double>(i % 16) * 4.0 - 32.0;
        TileRecord tile = floor;
        tile.vertices.clear();
        // These corners go round the opposite way to bakeFlood's receivers, which turns the
        // squares downwards. Caster 16 lies exactly on caster 0.
        const double corners[4][2] = {{x, -2.0}, {x + 2.0, -2.0}, {x + 2.0, 0.0}, {x, 0.0}};
        for (int k = 0; k < 4; ++k) {
            tile.vertices.push_back({corners[k][0], 20.0, corners[k][1], uv[k][0], uv[k][1]});
        }
        zone.tiles.push_back(tile);
    }
    ZoneLightRecord zoneLights = pointLightOnly();
    for (int i = 0; i < lights; ++i) {
        LightRecord light;
        // The second remainder keeps z at 7 or below for any number of lights; light 256 shares
        // the place of light 0.
        light.position = {static_cast<double>(i % 16) - 8.0, 128.0, static_cast<double>(i / 16 % 16) - 8.0};
        light.castsShadows = shadows ? 1 : 0;
        light.constantAttenuation = 1.0;
        zoneLights.lights.push_back(light);
    }
    level.lightZones.push_back(zoneLights);
    return level;
}

LevelData portalFan(int depth, int fan, int emptyZones) {
    LevelData level = LevelData::minimal();
    level.zones.clear();
    for (int k = 0; k < depth; ++k) {
        // Neighbours touch: zone 1 ends at x = 256, where zone 2 begins.
        const double offset = 512.0 * k;
        ZoneRecord zone =
            ZoneRecord::box(k + 1, {offset - 256.0, 0.0, -256.0}, {offset + 256.0, 256.0, 256.0}, 0);
        // The last zone keeps its wall, as no zone follows it. Each step multiplies the paths by
        // `fan`: depth 4 and fan 3 give 3 * 3 * 3 = 27 ways into the last zone.
        if (k + 1 < depth) {
            // The x = high wall becomes `fan` open portals into the next zone.
            TileRecord portal = zone.tiles[3];
            // Erased only after the copy is taken; left in, the wall would lie in the same plane
            // as the portals.
            zone.tiles.erase(zone.tiles.begin() + 3);
            portal.kind = 3;
            portal.targetZone = k + 2;
            portal.materialId = 0;
            for (int i = 0; i < fan; ++i) {
                zone.tiles.push_back(portal);
            }
        }
        level.zones.push_back(zone);
    }
    for (int i = 0; i < emptyZones; ++i) {
        ZoneRecord empty;
        // These ids stay clear of the chain's, which run from 1 to `depth`, as long as `depth` is
        // below 1000.
        empty.id = 1000 + i;
        level.zones.push_back(empty);
    }
    // The portals lie towards high x, so the camera has to look along +x to have them in view.
    level.camera.heading = {1.0, 0.0, 0.0};
    level.camera.viewDirection = {1.0, 0.0, 0.0};
    return level;
}

LevelData particleWall(int count) {
    LevelData level = lookingAlongZ();
    SpriteRecord sprite;
    sprite.width = 32;
    sprite.height = 32;
    for (int i = 0; i < sprite.width * sprite.height; ++i) {
        sprite.pixels.insert(sprite.pixels.end(), {255, 200, 100, 50});
    }
    level.sprites.push_back(sprite);
    for (int i = 0; i < count; ++i) {
        ParticleSystemRecord system;
        system.zone = 1;
        system.kind = 3; // one particle that lives for ever and never moves
        system.position = {0.0, 64.0, 10.0};
        system.spriteIndices = {0};
        level.particleSystems.push_back(system);
    }
    return level;
}

LevelData overlappingTiles(int count) {
    LevelData level = lookingAlongZ();
    for (int i = 0; i < count; ++i) {
        // Centred on the eye's height of 64, the square reaches 200 units each way at a distance
        // of only 20.
        level.zones[0].tiles.push_back(wallSquare(-200.0, -136.0, 200.0, 264.0, 20.0, 0));
    }
    return level;
}

LevelData largeSurfaces(int tiles, int width, int height) {
    LevelData level = lookingAlongZ();
    level.textures.push_back(TextureRecord::solid(width, height, 90, 160, 200));
    level.materials.push_back({1, {1}});
    for (int i = 0; i < tiles; ++i) {
        // 60 columns by 32 rows make 1920 tiles a plane, 4 units apart and 3 wide, so they don't
        // overlap. Tile 1920 starts again at the first place, one unit farther away at z = 201.
        const double x = -120.0 + 4.0 * (i % 60);
        const double y = 4.0 + 4.0 * ((i / 60) % 32);
        TileRecord tile = wallSquare(x, y, x + 3.0, y + 3.0, 200.0 + (i / 1920), 1);
        tile.vertices.pop_back(); // a triangle is enough
        level.zones[0].tiles.push_back(tile);
    }
    // A light before the wall gives every tile a light map of its own, so that no two surfaces
    // can share their texels.
    ZoneLightRecord lights;
    lights.zoneId = level.zones[0].id;
    lights.ambientWeight = 1.0;
    lights.pointWeight = 1.0;
    LightRecord light;
    light.position = {0.0, 64.0, 100.0};
    light.constantAttenuation = 1.0;
    lights.lights.push_back(light);
    level.lightZones.push_back(lights);
    return level;
}

namespace {

// A square of half a unit at z = 200 straight before the eye of lookingAlongZ: too small for a
// portal through it to narrow the view.
TileRecord tinySquare(std::int32_t kind, std::int32_t zoneId) {
    // Centred on the line of sight. wallSquare sets kind 2 and zone 1, so both are replaced
    // afterwards.
    TileRecord tile = wallSquare(-0.25, 63.75, 0.25, 64.25, 200.0, 0);
    tile.kind = kind;
    tile.zoneId = zoneId;
    return tile;
}

} // namespace

LevelData portalsIntoLastZone(int zones, int portals) {
    LevelData level = lookingAlongZ();
    for (int k = 0; k < zones; ++k) {
        ZoneRecord zone;
        zone.id = 2 + k;
        level.zones.push_back(zone);
    }
    for (int k = 0; k < portals; ++k) {
        TileRecord portal = tinySquare(3, 1);
        // The new ids run from 2 to zones + 1: with 3 zones they are 2, 3 and 4, and each portal
        // leads to 4.
        portal.targetZone = 1 + zones;
        level.zones[0].tiles.push_back(portal);
    }
    return level;
}

LevelData portalChain(int zones) {
    LevelData level = lookingAlongZ();
    // Starts at 1 because the minimal level already supplies zone 1, which `zones` counts here.
    for (int k = 1; k < zones; ++k) {
        ZoneRecord zone;
        zone.id = 1 + k;
        level.zones.push_back(zone);
    }
    for (int k = 0; k < zones; ++k) {
        TileRecord portal = tinySquare(3, 1 + k);
        portal.targetZone = 2 + k;
        level.zones[static_cast<std::size_t>(k)].tiles.push_back(portal);
    }
    return level;
}

LevelData animatedTiles(int animations, int tiles) {
    LevelData level = lookingAlongZ();
    for (int k = 0; k < animations; ++k) {
        AnimationRecord animation;
        animation.kind = 1000 + k;
        level.animations.push_back(animation);
    }
    for (int k = 0; k < tiles; ++k) {
        TileRecord tile = tinySquare(2, 1);
        // A tile names its animation by kind, not by position: with 3 animations the kinds are
        // 1000 to 1002 and each tile takes 1002.
        tile.animationId = 1000 + animations - 1;
        level.zones[0].tiles.push_back(tile);
    }
    return level;
}

LevelData danglingLinks(int count) {
    LevelData level = lookingAlongZ();
    AnimationRecord animation;
    animation.kind = 1;
    // Replaces the whole list, so it holds exactly `count` records. `count` must not be negative,
    // since the cast would make it huge.
    level.animations.assign(static_cast<std::size_t>(count), animation);
    return level;
}

} // namespace quarnel::test
