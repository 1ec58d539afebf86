// Writes a level held as LevelData into the binary level file, section by section in file order,
// byte for byte the format the engine's loader reads. Tests, the level compiler and fuzz seeds
// make their level files with it.
#pragma once

#include "io/LevelFormat.h"
#include "levelfile/DataOutputStream.h"
#include "levelfile/LevelData.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quarnel {

class MapWriter {
public:
    virtual ~MapWriter() = default;

    // The whole file: the header, then every section in LevelFormat's order (materials, zones,
    // camera, lights, sky box, animations, particles, font). Every field is written as the data holds it;
    // nothing is checked or corrected.
    std::vector<std::uint8_t> write(const LevelData& level) const;
    // Writes the file at path; on failure returns false and, when error is given, says why.
    bool writeFile(const LevelData& level, const std::string& path, std::string* error) const;

    // Single sections and records, for tests and tools that build or damage one part of a file.
    // Magic then version.
    static void writeHeader(DataOutputStream& out, const LevelData& level);
    // One section of the level; write puts them in LevelFormat's order after the header.
    static void writeSection(DataOutputStream& out, LevelFormat::Section section, const LevelData& level);
    // Texture count, textures, material count, materials.
    static void writeMaterials(DataOutputStream& out, const std::vector<TextureRecord>& textures,
                               const std::vector<MaterialRecord>& materials);
    // Width, height, colour key, red, green and blue planes, texels; also the font section.
    static void writeTexture(DataOutputStream& out, const TextureRecord& texture);
    static void writeMaterial(DataOutputStream& out, const MaterialRecord& material);
    // Zone count, then every zone record.
    static void writeZones(DataOutputStream& out, const std::vector<ZoneRecord>& zones);
    static void writeZone(DataOutputStream& out, const ZoneRecord& zone);
    static void writeTile(DataOutputStream& out, const TileRecord& tile);
    // Vertex count, then x, y, z, u, v of each vertex.
    static void writeVertexBlock(DataOutputStream& out, const std::vector<VertexRecord>& vertices);
    static void writeCamera(DataOutputStream& out, const CameraRecord& camera);
    static void writeLights(DataOutputStream& out, const std::vector<ZoneLightRecord>& zones);
    static void writeSkyBox(DataOutputStream& out,
                            const std::array<std::int32_t, LevelFormat::skyFaces>& materials);
    static void writeAnimations(DataOutputStream& out, const std::vector<AnimationRecord>& animations);
    // Sprite count, sprites, system count, systems.
    static void writeParticles(DataOutputStream& out, const std::vector<SpriteRecord>& sprites,
                               const std::vector<ParticleSystemRecord>& systems);
    static void writeSprite(DataOutputStream& out, const SpriteRecord& sprite);
    static void writeParticleSystem(DataOutputStream& out, const ParticleSystemRecord& system);
};

} // namespace quarnel
