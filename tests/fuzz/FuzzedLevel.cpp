#include "FuzzedLevel.h"

#include "io/RecordCaps.h"

#include <algorithm>
#include <cmath>

namespace quarnel::fuzz {

namespace {

constexpr std::int32_t textureSides[] = {32, 64, 128, 256, 512, 1, 33, 8192};

// A square of the plane z = depth before the eye of the minimal level, `half` wide each way,
// centred at (x, y); seen from the eye's side.
TileRecord square(std::int32_t kind, std::int32_t zone, double x, double y, double depth, double half) {
    TileRecord tile;
    tile.kind = kind;
    tile.zoneId = zone;
    tile.vertices = {{x - half, y - half, depth, 0.0, 0.0},
                     {x - half, y + half, depth, 1.0, 0.0},
                     {x + half, y + half, depth, 1.0, 1.0},
                     {x + half, y - half, depth, 0.0, 1.0}};
    return tile;
}

} // namespace

std::uint8_t FuzzedLevel::byte() {
    return at < size ? data[at++] : 0;
}

std::uint32_t FuzzedLevel::word() {
    const std::uint32_t high = byte();
    return (high << 8) | byte();
}

std::int32_t FuzzedLevel::count(std::int32_t limit) {
    const std::uint8_t shape = byte();
    // The top three bits pick the scale: most counts stay below 256, one in eight reaches 2^18.
    const int shift = (shape >> 5) == 7 ? 10 : (shape >> 5) >= 5 ? 4 : 0;
    const std::int64_t value = static_cast<std::int64_t>(word() & 0xFF) << shift | (shape & 0x1F);
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, limit));
}

std::int32_t FuzzedLevel::zoneId(std::int32_t zones) {
    const std::uint32_t pick = word();
    if ((pick & 0xF000) == 0xF000) {
        return static_cast<std::int32_t>(pick); // most likely no zone's
    }
    return 1 + static_cast<std::int32_t>(pick % static_cast<std::uint32_t>(std::max(zones, 1)));
}

LevelData FuzzedLevel::build() {
    using Kind = RecordCaps::Kind;
    LevelData level = LevelData::minimal();

    // Textures of chosen sizes, some shifting, and materials showing them.
    const std::int32_t textures = 1 + count(7);
    for (std::int32_t i = 0; i < textures; ++i) {
        const std::uint8_t shape = byte();
        const std::int32_t width = textureSides[shape & 7];
        const std::int32_t height = textureSides[(shape >> 3) & 7];
        if (static_cast<std::int64_t>(width) * height <= (1 << 22)) {
            TextureRecord texture = TextureRecord::solid(width, height, shape, byte(), 200);
            texture.colorKey = (shape & 0x40) != 0 ? 0 : -1;
            level.textures.push_back(texture);
            level.materials.push_back({static_cast<std::int32_t>(level.materials.size()),
                                       {static_cast<std::int32_t>(level.textures.size() - 1)}});
        }
    }
    const auto material = [&] {
        return static_cast<std::int32_t>(byte() % level.materials.size());
    };

    // Zones, and tiles in them: walls, portals into chosen zones, tiles placed by chosen animations.
    // Bytes are read per group of records, never per record, so that a large count leaves the
    // bytes after it to the rest of the level.
    const std::int32_t zones = 1 + count(static_cast<std::int32_t>(RecordCaps::cap(Kind::Zone)) + 16);
    const std::uint8_t skyEvery = byte();
    for (std::int32_t z = 2; z <= zones; ++z) {
        ZoneRecord zone;
        zone.id = z;
        zone.skyVisible = skyEvery != 0 && z % skyEvery == 0;
        level.zones.push_back(zone);
    }
    const std::int32_t animations = count(static_cast<std::int32_t>(RecordCaps::cap(Kind::Animation)) + 16);
    const std::int32_t groups = 1 + count(63);
    std::int64_t tiles = 0;
    for (std::int32_t g = 0; g < groups && tiles <= RecordCaps::cap(Kind::Tile) + 16; ++g) {
        const std::uint8_t shape = byte();
        const std::int32_t n = count(static_cast<std::int32_t>(RecordCaps::cap(Kind::Tile)) + 16);
        const std::int32_t zone = (shape & 0x80) != 0 ? zoneId(zones) : 1;
        const std::int32_t kind = 1 + shape % 3;
        const std::int32_t target = zoneId(zones);
        const std::int32_t otherTarget = zoneId(zones); // every seventh portal's
        const std::int32_t animation = (shape & 0x10) != 0 && animations > 0 ? 1 + static_cast<std::int32_t>(word() % 40) : -1;
        const double half = (shape & 0x20) != 0 ? 0.25 : 4.0 + byte(); // tiny ones never narrow a portal's view
        const std::int32_t materialId = material();
        const std::int32_t shift = (shape & 0x40) != 0 ? 1 + byte() % 4 : 0;
        ZoneRecord* into = nullptr;
        for (ZoneRecord& candidate : level.zones) {
            if (candidate.id == zone) {
                into = &candidate;
                break;
            }
        }
        if (into == nullptr) {
            into = &level.zones[0];
        }
        for (std::int32_t i = 0; i < n; ++i) {
            TileRecord tile = square(kind, into->id, (i % 64) * 3.0 - 96.0, 16.0 + (i / 64 % 32) * 3.0,
                                     150.0 + i / 2048, half);
            tile.targetZone = kind == 3 ? (i % 7 == 0 ? otherTarget : target) : 0;
            tile.animationId = animation;
            tile.materialId = materialId;
            tile.shiftMode = shift;
            into->tiles.push_back(tile);
        }
        tiles += n;
    }

    // Lights in chosen zones.
    const std::int32_t lightEntries = count(64);
    for (std::int32_t e = 0; e < lightEntries; ++e) {
        ZoneLightRecord entry;
        entry.zoneId = zoneId(zones);
        entry.ambientWeight = byte() / 255.0;
        entry.directionalWeight = byte() / 255.0;
        entry.pointWeight = byte() / 255.0;
        const std::int32_t lights = count(static_cast<std::int32_t>(RecordCaps::cap(Kind::Light)) + 16);
        const std::uint8_t shadows = byte();
        const double height = 32.0 + byte();
        for (std::int32_t i = 0; i < lights; ++i) {
            LightRecord light;
            light.position = {(i % 32) * 8.0 - 128.0, height + i % 5, 100.0 + i / 32};
            light.castsShadows = shadows & 1;
            light.linearAttenuation = 0.01;
            entry.lights.push_back(light);
        }
        level.lightZones.push_back(entry);
    }

    // Animations of chosen kinds (the built-in door programs link to each other).
    const std::uint8_t kindStep = byte();
    for (std::int32_t i = 0; i < animations; ++i) {
        AnimationRecord animation;
        animation.kind = (i & 1) != 0 ? 1 + (i * kindStep) % 40 : 1 + i % 21;
        level.animations.push_back(animation);
    }

    // A sprite and particle systems of chosen kinds in chosen zones.
    SpriteRecord sprite;
    sprite.width = 1 + byte() % 64;
    sprite.height = 1 + byte() % 64;
    sprite.pixels.assign(static_cast<std::size_t>(sprite.width) * sprite.height * 4, 0xC0);
    level.sprites.push_back(sprite);
    const std::int32_t systems = count(static_cast<std::int32_t>(RecordCaps::cap(Kind::ParticleSystem)) + 16);
    const std::int32_t otherZone = zoneId(zones);
    const std::uint8_t kinds = byte();
    for (std::int32_t i = 0; i < systems; ++i) {
        ParticleSystemRecord system;
        system.zone = (i & 3) != 0 ? 1 : otherZone;
        system.kind = 2 + (i + kinds) % 7;
        system.position = {0.0, 64.0, 100.0 + i % 64};
        system.spriteIndices.assign(static_cast<std::size_t>(1 + (kinds >> 4) % 3), 0);
        level.particleSystems.push_back(system);
    }
    return level;
}

} // namespace quarnel::fuzz
