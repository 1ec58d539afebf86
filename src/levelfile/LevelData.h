// The level file as plain data: every section, record and field the file holds, in file order,
// with values exactly as stored (reals stay doubles). MapWriter turns it into the file's bytes.
#pragma once

#include "io/LevelFormat.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarnel {

// Three reals of the file: a position or a direction.
struct Vec3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// A texture record (materials section and font): width, height, colour key, palette, texels.
struct TextureRecord {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t colorKey = -1; // palette index drawn transparent; -1 = none
    // Entry i at 3i: blue, green, red, as the engine keeps it; the file holds a red, a green and a
    // blue plane of 256 bytes each, which the writer makes from it.
    std::array<std::uint8_t, LevelFormat::paletteBytes> palette{};
    std::vector<std::uint8_t> pixels; // palette indices, row 0 first; written as held (width × height)

    // Sets palette entry index (0 to 255) to the colour (red, green, blue).
    void setColor(int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        palette[3 * index] = blue;
        palette[3 * index + 1] = green;
        palette[3 * index + 2] = red;
    }

    // A width × height texture of one colour: every texel is palette index 0, no colour key.
    static TextureRecord solid(std::int32_t width, std::int32_t height, std::uint8_t red, std::uint8_t green,
                               std::uint8_t blue) {
        TextureRecord texture;
        texture.width = width;
        texture.height = height;
        texture.setColor(0, red, green, blue);
        texture.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        return texture;
    }
};

// A material record: its id and the texture positions its flip-book shows in turn.
struct MaterialRecord {
    std::int32_t id = 0;
    std::vector<std::int32_t> textureIndices; // 0-based positions in LevelData::textures
};

// One vertex of a tile's vertex block; u and v are fractions of the texture (0 to 1 spans it).
struct VertexRecord {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double u = 0.0;
    double v = 0.0;
};

// A tile record: six ints, then the vertex block (count, then x, y, z, u, v per vertex).
struct TileRecord {
    std::int32_t kind = 0;       // 1 floor, 2 wall, 3 portal
    std::int32_t materialId = 0; // 0-based position in LevelData::materials
    std::int32_t zoneId = 0;
    std::int32_t targetZone = 0;   // for a portal: the zone behind it
    std::int32_t shiftMode = 0;    // 0 = no texture shift
    std::int32_t animationId = -1; // -1 = none
    // The vertex count written is vertices.size(); a valid tile has 3 or 4, wound so that
    // (v2 - v0) × (v1 - v0) points away from the side it is seen from.
    std::vector<VertexRecord> vertices;
};

// A zone record: id, sky flag, then its tiles.
struct ZoneRecord {
    std::int32_t id = 0;
    bool skyVisible = false;
    std::vector<TileRecord> tiles; // tile count written is tiles.size()

    // A closed box from low to high corner, every tile seen from inside: tile 0 the floor (kind 1,
    // y = low.y), tile 1 the ceiling, tiles 2 to 5 the walls at x = low.x, x = high.x, z = low.z,
    // z = high.z (kind 2); all with the given material and zoneId = id.
    static ZoneRecord box(std::int32_t id, const Vec3d& low, const Vec3d& high, std::int32_t materialId) {
        ZoneRecord zone;
        zone.id = id;
        const double x0 = low.x, y0 = low.y, z0 = low.z, x1 = high.x, y1 = high.y, z1 = high.z;
        // Corners of each face in order, chosen so that the normal (v2 - v0) × (v1 - v0) points out
        // of the box: the inside lies behind every tile, the side tiles are seen from.
        const Vec3d faces[6][4] = {
            {{x0, y0, z0}, {x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}}, // floor
            {{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}, // ceiling
            {{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}}, // x = low
            {{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}}, // x = high
            {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}, // z = low
            {{x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}}, // z = high
        };
        const double uv[4][2] = {{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}};
        for (int f = 0; f < 6; ++f) {
            TileRecord tile;
            tile.kind = f == 0 ? 1 : 2;
            tile.materialId = materialId;
            tile.zoneId = id;
            for (int i = 0; i < 4; ++i) {
                tile.vertices.push_back({faces[f][i].x, faces[f][i].y, faces[f][i].z, uv[i][0], uv[i][1]});
            }
            zone.tiles.push_back(tile);
        }
        return zone;
    }
};

// The camera section (80 bytes); defaults are those of a camera that read no section.
struct CameraRecord {
    std::int32_t currentZone = 2;
    std::int32_t eyeHeight = 0;
    Vec3d position;
    Vec3d heading{-1.0, 0.0, 0.0};
    Vec3d viewDirection{0.0, 0.0, 1.0};
};

// A point light record of the lights section.
struct LightRecord {
    Vec3d position;
    std::int32_t castsShadows = 0; // written as an int; any non-zero value casts shadows
    double unused1 = 0.0;          // two reals the engine reads and ignores
    double unused2 = 0.0;
    double constantAttenuation = 0.0;
    double linearAttenuation = 0.0;
    double quadraticAttenuation = 0.0;
};

// A zone entry of the lights section: raw weights (normalised by the engine) and the zone's lights.
struct ZoneLightRecord {
    std::int32_t zoneId = 0;
    double ambientWeight = 1.0;
    double directionalWeight = 0.0;
    double pointWeight = 0.0;
    std::vector<LightRecord> lights;
};

// An animation record: the kind that picks a built-in program, then seven ignored ints.
struct AnimationRecord {
    std::int32_t kind = 0;
    std::array<std::int32_t, LevelFormat::animationRecordInts - 1> reserved{};
};

// A sprite record: width, height, then 4 bytes per pixel (opacity, red, green, blue), top row first.
struct SpriteRecord {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels; // written as held (width × height × 4)
};

// A particle system record.
struct ParticleSystemRecord {
    std::int32_t zone = 0; // zone id in which the system is active
    std::int32_t kind = 0; // emitter recipe 2 to 7
    Vec3d position;
    std::vector<std::int32_t> spriteIndices; // 0-based positions in LevelData::sprites; at most 50
};

// A whole level file. List counts in the file are the sizes of the vectors.
struct LevelData {
    std::int32_t magic = LevelFormat::magic;
    std::int32_t version = LevelFormat::version;
    std::vector<TextureRecord> textures;
    std::vector<MaterialRecord> materials;
    std::vector<ZoneRecord> zones;
    CameraRecord camera;
    std::vector<ZoneLightRecord> lightZones;
    std::array<std::int32_t, LevelFormat::skyFaces> skyBoxMaterials{}; // material of sky faces 0 to 5
    std::vector<AnimationRecord> animations;
    std::vector<SpriteRecord> sprites;
    std::vector<ParticleSystemRecord> particleSystems;
    TextureRecord font;

    // The smallest complete level: one grey 32 × 32 texture, material 0 showing it, zone 1 a box
    // from (-256, 0, -256) to (256, 256, 256) seen from inside, the camera in zone 1 at (0, 64, 0)
    // with eye height 64 looking along +z, no lights, animations or particles, every sky face on
    // material 0, and a 144 × 122 font whose texels are all the colour key (draws nothing).
    static LevelData minimal() {
        LevelData level;
        level.textures.push_back(TextureRecord::solid(32, 32, 128, 128, 128));
        level.materials.push_back({0, {0}});
        level.zones.push_back(ZoneRecord::box(1, {-256.0, 0.0, -256.0}, {256.0, 256.0, 256.0}, 0));
        level.camera.currentZone = 1;
        level.camera.eyeHeight = 64;
        level.camera.position = {0.0, 64.0, 0.0};
        level.camera.heading = {0.0, 0.0, 1.0};
        level.camera.viewDirection = {0.0, 0.0, 1.0};
        level.font = TextureRecord::solid(144, 122, 255, 255, 255);
        level.font.colorKey = 0;
        return level;
    }
};

} // namespace quarnel
