/*
 * Builds levels in memory as LevelData values. The file-local helpers each make a texture, tile,
 * sprite or light, or add a pillar, and halls assembles their results into a row of rooms;
 * portalCycle instead starts from minimal and replaces its zones, and byName picks a builder by
 * its name. Records refer to one another by number: zone ids start at 1, while texture, material
 * and sprite numbers are positions from 0, so the order in which the lists are filled matters.
 */
#include "support/SampleLevels.h"

#include "support/TestLevels.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace quarnel::samples {

namespace {

// Texture positions of the halls' textures and the materials that show them.
enum HallTexture { Grey, Checker, Keyed, FlipRed, FlipBlue, WideStrip, HallTextureCount };
// Each value is both a material's id and its position in level.materials, so the list in halls
// must keep this order.
enum HallMaterial { GreyMaterial, CheckerMaterial, KeyedMaterial, FlipMaterial, StripMaterial };

TextureRecord checker(int width, int height) {
    TextureRecord texture = TextureRecord::solid(width, height, 200, 200, 40);
    texture.setColor(1, 40, 60, 200);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Squares of 8 pixels alternate between palette entries 0 and 1: pixel (8, 0) gets 1
            // and (8, 8) gets 0. A texture less than 8 high, such as the 512 x 2 strip, shows
            // plain bars instead.
            texture.pixels[static_cast<std::size_t>(y * width + x)] =
                static_cast<std::uint8_t>(((x / 8) + (y / 8)) & 1);
        }
    }
    return texture;
}

TextureRecord keyed() {
    TextureRecord texture = TextureRecord::solid(64, 32, 0, 0, 0);
    texture.colorKey = 0;
    texture.setColor(1, 250, 120, 10);
    for (std::size_t i = 0; i < texture.pixels.size(); ++i) {
        // Runs of five pixels alternate between the key, 0, and colour 1. The count runs on across
        // rows, and 64 is no multiple of 10, so the stripes shift from row to row: the second row
        // starts at i = 64 with a single key pixel before the next run of 1.
        texture.pixels[i] = static_cast<std::uint8_t>((i / 5) % 2);
    }
    return texture;
}

// A tile of the given kind and material with the corners in order and (u, v) round the square.
TileRecord quad(int kind, int material, int zone, const Vec3d (&corners)[4]) {
    static constexpr double uv[4][2] = {{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}};
    TileRecord tile;
    tile.kind = kind;
    tile.materialId = material;
    tile.zoneId = zone;
    for (int i = 0; i < 4; ++i) {
        tile.vertices.push_back({corners[i].x, corners[i].y, corners[i].z, uv[i][0], uv[i][1]});
    }
    return tile;
}

// The four sides of a pillar from low to high, seen from outside (the box's walls turned round).
void addPillar(ZoneRecord& zone, const Vec3d& low, const Vec3d& high, int material) {
    ZoneRecord box = ZoneRecord::box(zone.id, low, high, material);
    // Faces 0 and 1 are the box's floor and ceiling, so only 2 to 5 are taken. They go at the end
    // of the zone's tiles, which leaves the positions of its own six faces unchanged.
    for (int face = 2; face < 6; ++face) {
        TileRecord side = box.tiles[static_cast<std::size_t>(face)];
        // Reversing the corners turns the tile's normal round; each corner keeps its own (u, v).
        std::reverse(side.vertices.begin(), side.vertices.end());
        zone.tiles.push_back(side);
    }
}

SpriteRecord sprite(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    SpriteRecord record;
    record.width = width;
    record.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Opacity falls off linearly from the middle in a diamond. In a 4 x 4 sprite a corner
            // has distances 3 + 3, giving 255 - 255 * 6 / 8 = 64, and a middle pixel 1 + 1, giving
            // 192. The distances sum to at most width + height - 2, so even the corners stay
            // faintly visible.
            const int opacity =
                255 - 255 * (std::abs(2 * x - width + 1) + std::abs(2 * y - height + 1)) / (width + height);
            // Four bytes per pixel, opacity first, row by row.
            record.pixels.insert(record.pixels.end(),
                                 {static_cast<std::uint8_t>(std::max(opacity, 0)), red, green, blue});
        }
    }
    return record;
}

LightRecord light(const Vec3d& position, bool shadows) {
    LightRecord record;
    record.position = position;
    record.castsShadows = shadows ? 1 : 0;
    record.constantAttenuation = 1.0;
    record.linearAttenuation = 0.004;
    record.quadraticAttenuation = 0.00002;
    return record;
}

} // namespace

TextureRecord patternFont() {
    TextureRecord font = TextureRecord::solid(144, 122, 0, 0, 0);
    font.colorKey = 0;
    font.setColor(1, 255, 255, 255);
    font.setColor(2, 255, 200, 0);
    for (std::size_t i = 0; i < font.pixels.size(); ++i) {
        // The width of 144 is a multiple of 3, so every row starts at index 0 and the pattern
        // forms upright stripes: column x has index x % 3.
        font.pixels[i] = static_cast<std::uint8_t>(i % 3);
    }
    return font;
}

LevelData minimal() {
    LevelData level = LevelData::minimal();
    level.font = patternFont();
    return level;
}

LevelData halls(int zones) {
    // At least one zone is needed, since front() and back() below require one and the particle
    // systems divide by the count.
    zones = std::max(zones, 1);
    LevelData level;
    level.textures.resize(HallTextureCount);
    level.textures[Grey] = TextureRecord::solid(32, 32, 128, 128, 128);
    level.textures[Checker] = checker(64, 64);
    level.textures[Keyed] = keyed();
    level.textures[FlipRed] = TextureRecord::solid(32, 32, 220, 30, 30);
    level.textures[FlipBlue] = TextureRecord::solid(32, 32, 30, 30, 220);
    level.textures[WideStrip] = checker(512, 2);
    level.materials = {{GreyMaterial, {Grey}},
                       {CheckerMaterial, {Checker}},
                       {KeyedMaterial, {Keyed}},
                       {FlipMaterial, {FlipRed, FlipBlue, FlipRed}},
                       {StripMaterial, {WideStrip}}};

    for (int k = 1; k <= zones; ++k) {
        // Zones are 512 wide and touch: zone 1 spans x from -256 to 256, zone 2 from 256 to 768.
        // Face 3 of one zone therefore lies in the same plane as face 2 of the next, where the two
        // portals meet.
        const double x0 = -256.0 + 512.0 * (k - 1);
        ZoneRecord zone = ZoneRecord::box(k, {x0, 0.0, -256.0}, {x0 + 512.0, 256.0, 256.0}, CheckerMaterial);
        zone.tiles[0].materialId = GreyMaterial;
        zone.skyVisible = k % 2 == 0;
        // Kind 3 makes the wall a portal. The first zone has no predecessor and the last no
        // successor, so their outer walls stay solid.
        if (k > 1) {
            zone.tiles[2].kind = 3;
            zone.tiles[2].materialId = 0;
            zone.tiles[2].targetZone = k - 1;
        }
        if (k < zones) {
            zone.tiles[3].kind = 3;
            zone.tiles[3].materialId = 0;
            zone.tiles[3].targetZone = k + 1;
        }
        // The shift modes run 1, 2, 3, 4 and then repeat, so four zones are needed to show them
        // all.
        zone.tiles[1].shiftMode = 1 + (k - 1) % 4;
        zone.tiles[1].materialId = k % 2 == 0 ? StripMaterial : CheckerMaterial;
        zone.tiles[4].materialId = k % 3 == 0 ? FlipMaterial : KeyedMaterial;
        // The pillar stands between the zone's middle and the first light, which always casts
        // shadows; the second light does so only in odd zones.
        addPillar(zone, {x0 + 356.0, 0.0, -100.0}, {x0 + 416.0, 200.0, -40.0}, GreyMaterial);

        ZoneLightRecord lights;
        lights.zoneId = k;
        lights.ambientWeight = 0.4;
        lights.directionalWeight = 0.3;
        lights.pointWeight = 0.6;
        lights.lights.push_back(light({x0 + 450.0, 150.0, -150.0}, true));
        lights.lights.push_back(light({x0 + 100.0, 200.0, 120.0}, k % 2 == 1));
        level.lightZones.push_back(lights);
        // The zone is moved from here, so nothing may use it afterwards in this pass.
        level.zones.push_back(std::move(zone));
    }

    // A sliding door pair in front of the first zone's far wall, and a tumbling tile in the last.
    ZoneRecord& first = level.zones.front();
    TileRecord left =
        quad(2, CheckerMaterial, 1,
             {{-64.0, 0.0, 240.0}, {-64.0, 128.0, 240.0}, {0.0, 128.0, 240.0}, {0.0, 0.0, 240.0}});
    // A tile's animationId matches the kind of an animation record: the leaves use 1 and 2 and the
    // tumbler 30, the three kinds entered in level.animations below.
    left.animationId = 1;
    TileRecord right =
        quad(2, CheckerMaterial, 1,
             {{0.0, 0.0, 240.0}, {0.0, 128.0, 240.0}, {64.0, 128.0, 240.0}, {64.0, 0.0, 240.0}});
    right.animationId = 2;
    first.tiles.push_back(left);
    first.tiles.push_back(right);
    // With a single zone this is the same record as first, and the tumbler joins the doors there.
    // Both references stay valid because no zone is added after the loop.
    ZoneRecord& last = level.zones.back();
    const double xl = -256.0 + 512.0 * (zones - 1);
    TileRecord tumbler = quad(2, FlipMaterial, last.id,
                              {{xl + 200.0, 60.0, 200.0},
                               {xl + 200.0, 120.0, 200.0},
                               {xl + 260.0, 120.0, 200.0},
                               {xl + 260.0, 60.0, 200.0}});
    tumbler.animationId = 30;
    last.tiles.push_back(tumbler);
    AnimationRecord door;
    door.kind = 1;
    AnimationRecord partner;
    partner.kind = 2;
    AnimationRecord tumbling;
    tumbling.kind = 30;
    level.animations = {door, partner, tumbling};

    level.camera.currentZone = 1;
    level.camera.eyeHeight = 64;
    // The camera stands on the floor of zone 1, its y equal to the eye height, and looks along +z
    // straight at the doors.
    level.camera.position = {0.0, 64.0, 0.0};
    level.camera.heading = {0.0, 0.0, 1.0};
    level.camera.viewDirection = {0.0, 0.0, 1.0};
    level.skyBoxMaterials = {GreyMaterial, CheckerMaterial, KeyedMaterial,
                             FlipMaterial, StripMaterial,   CheckerMaterial};

    level.sprites = {sprite(4, 4, 255, 200, 0), sprite(8, 8, 255, 80, 0), sprite(16, 8, 120, 120, 255)};
    for (int kind = 2; kind <= 7; ++kind) {
        ParticleSystemRecord system;
        // The six kinds are dealt out over the zones in turn: with four zones, kinds 2 to 7 go to
        // zones 1, 2, 3, 4, 1, 2.
        system.zone = 1 + (kind - 2) % zones;
        system.kind = kind;
        // The offset from the zone's low x side runs from 120 to 420, so every system lies inside
        // its 512 wide zone.
        system.position = {-256.0 + 512.0 * (system.zone - 1) + 60.0 * kind, 64.0, 150.0};
        // kind % 3 stays within the three sprites above; a shorter sprite list would leave these
        // indices dangling.
        system.spriteIndices = {0, kind % 3, 2};
        level.particleSystems.push_back(system);
    }
    level.font = patternFont();
    return level;
}

LevelData portalCycle() {
    LevelData level = minimal();
    level.zones.clear();
    for (int id = 1; id <= 3; ++id) {
        // All three zones have the same bounds, so matching walls lie in one plane. Zone id n sits
        // at position n - 1 in level.zones.
        ZoneRecord zone = ZoneRecord::box(id, {-256.0, 0.0, -256.0}, {256.0, 256.0, 256.0}, 0);
        level.zones.push_back(zone);
    }
    // Zones 1 and 2 share one room; each one's far wall is a portal into the other.
    level.zones[0].tiles[5].kind = 3;
    level.zones[0].tiles[5].targetZone = 2;
    level.zones[1].tiles[5].kind = 3;
    level.zones[1].tiles[5].targetZone = 1;
    // Zone 2's left wall leads into zone 3, whose far and left walls lead back into zone 3.
    level.zones[1].tiles[2].kind = 3;
    level.zones[1].tiles[2].targetZone = 3;
    level.zones[2].tiles[5].kind = 3;
    level.zones[2].tiles[5].targetZone = 3;
    level.zones[2].tiles[2].kind = 3;
    level.zones[2].tiles[2].targetZone = 3;
    return level;
}

bool byName(const std::string& name, LevelData& level) {
    if (name == "minimal") {
        level = minimal();
    } else if (name == "full") {
        level = test::fullLevel();
    } else if (name == "halls") {
        level = halls(4);
    } else if (name == "cycle") {
        level = portalCycle();
    } else {
        // An unknown name leaves level as the caller passed it.
        return false;
    }
    return true;
}

std::vector<std::string> names() {
    // Must be kept in step with the branches of byName.
    return {"minimal", "full", "halls", "cycle"};
}

} // namespace quarnel::samples
