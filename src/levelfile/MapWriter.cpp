/*
 * Serialises a LevelData into one byte buffer, and on request puts that buffer on disk. write
 * emits the header and then passes each section through writeSection to a static writer, which
 * appends to the shared DataOutputStream and calls smaller writers for nested records. The output
 * carries no section tags or lengths, so the order of the calls is the format. Each field order
 * here has to match the corresponding reader in LevelReader.cpp, and a change to one side needs
 * the same change on the other.
 */
#include "levelfile/MapWriter.h"

#include <cstdio>

namespace quarnel {
namespace {

// List lengths are written as the file's signed 32-bit counts.
void writeCount(DataOutputStream& out, std::size_t count) {
    // The list may hold at most 2^31 - 1 entries; a longer one does not fit the signed count, and
    // LevelReader refuses a count that comes out negative.
    out.writeInt(static_cast<std::int32_t>(count));
}

void writeVec(DataOutputStream& out, const Vec3d& v) {
    out.writeDouble(v.x);
    out.writeDouble(v.y);
    out.writeDouble(v.z);
}

} // namespace

std::vector<std::uint8_t> MapWriter::write(const LevelData& level) const {
    DataOutputStream out;
    writeHeader(out, level);
    // Looping over the shared list, not naming the sections here, keeps this order the same as in
    // LevelReader::readAll.
    for (const LevelFormat::Section section : LevelFormat::sections) {
        writeSection(out, section, level);
    }
    return out.take();
}

// Appends just the section's own bytes, with nothing to identify it, so a caller building a file
// by hand must keep the order and write the header first. The font goes through the same writer as
// a texture.
void MapWriter::writeSection(DataOutputStream& out, LevelFormat::Section section, const LevelData& level) {
    switch (section) {
    case LevelFormat::Section::Materials:
        return writeMaterials(out, level.textures, level.materials);
    case LevelFormat::Section::Zones:
        return writeZones(out, level.zones);
    case LevelFormat::Section::Camera:
        return writeCamera(out, level.camera);
    case LevelFormat::Section::Lights:
        return writeLights(out, level.lightZones);
    case LevelFormat::Section::Sky:
        return writeSkyBox(out, level.skyBoxMaterials);
    case LevelFormat::Section::Animations:
        return writeAnimations(out, level.animations);
    case LevelFormat::Section::Particles:
        return writeParticles(out, level.sprites, level.particleSystems);
    case LevelFormat::Section::Font:
        return writeTexture(out, level.font);
    }
}

bool MapWriter::writeFile(const LevelData& level, const std::string& path, std::string* error) const {
    // The whole image is built before the file is opened, so an exception while building it leaves
    // an existing file untouched.
    const std::vector<std::uint8_t> bytes = write(level);
    // Mode "wb" empties an existing file, and the b stops platforms such as Windows from turning
    // byte 10 into two bytes.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        if (error != nullptr) {
            *error = "Error open file for writing: " + path;
        }
        return false;
    }
    // Both results are collected before either is tested, so the file is closed even after a short
    // write.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fwrite may only have filled a buffer that fclose then flushes, so a full disk can show up
    // first here. On failure the partly written file stays at path.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        if (error != nullptr) {
            *error = "Error writing file: " + path;
        }
        return false;
    }
    return true;
}

// Written as held, but LevelReader refuses the file unless LevelFormat::isHeader accepts this
// pair.
void MapWriter::writeHeader(DataOutputStream& out, const LevelData& level) {
    out.writeInt(level.magic);
    out.writeInt(level.version);
}

void MapWriter::writeMaterials(DataOutputStream& out, const std::vector<TextureRecord>& textures,
                               const std::vector<MaterialRecord>& materials) {
    writeCount(out, textures.size());
    for (const TextureRecord& texture : textures) {
        writeTexture(out, texture);
    }
    writeCount(out, materials.size());
    for (const MaterialRecord& material : materials) {
        writeMaterial(out, material);
    }
}

void MapWriter::writeTexture(DataOutputStream& out, const TextureRecord& texture) {
    out.writeInt(texture.width);
    out.writeInt(texture.height);
    out.writeInt(texture.colorKey);
    // The palette is kept as (blue, green, red) entries; the file holds the red plane first.
    std::array<std::uint8_t, 256> plane;
    // Counts down because red is the last byte of each entry. The first pass collects palette[2],
    // palette[5] and so on up to palette[767], the second the greens from palette[1], the third
    // the blues from palette[0].
    for (int component = 2; component >= 0; --component) {
        for (int i = 0; i < 256; ++i) {
            plane[i] = texture.palette[3 * i + component];
        }
        out.write(plane.data(), plane.size());
    }
    // The length comes from the list, not from the sizes written above. It has to equal width
    // times height, because the reader derives it from those two and would otherwise start the
    // next record at the wrong byte.
    out.write(texture.pixels.data(), texture.pixels.size());
}

void MapWriter::writeMaterial(DataOutputStream& out, const MaterialRecord& material) {
    out.writeInt(material.id);
    // A material without textures is just its id and a count of 0.
    writeCount(out, material.textureIndices.size());
    for (std::int32_t index : material.textureIndices) {
        out.writeInt(index);
    }
}

void MapWriter::writeZones(DataOutputStream& out, const std::vector<ZoneRecord>& zones) {
    writeCount(out, zones.size());
    for (const ZoneRecord& zone : zones) {
        writeZone(out, zone);
    }
}

void MapWriter::writeZone(DataOutputStream& out, const ZoneRecord& zone) {
    out.writeInt(zone.id);
    // LevelReader takes this flag back with readInt and accepts only 0 or 1, so it must occupy a
    // whole integer.
    out.writeBool(zone.skyVisible);
    writeCount(out, zone.tiles.size());
    for (const TileRecord& tile : zone.tiles) {
        writeTile(out, tile);
    }
}

// All six fields are integers of the same kind, so swapping two would still compile and read back
// without an error, only into the wrong fields.
void MapWriter::writeTile(DataOutputStream& out, const TileRecord& tile) {
    out.writeInt(tile.kind);
    out.writeInt(tile.materialId);
    out.writeInt(tile.zoneId);
    out.writeInt(tile.targetZone);
    out.writeInt(tile.shiftMode);
    out.writeInt(tile.animationId);
    writeVertexBlock(out, tile.vertices);
}

void MapWriter::writeVertexBlock(DataOutputStream& out, const std::vector<VertexRecord>& vertices) {
    writeCount(out, vertices.size());
    for (const VertexRecord& vertex : vertices) {
        out.writeDouble(vertex.x);
        out.writeDouble(vertex.y);
        out.writeDouble(vertex.z);
        out.writeDouble(vertex.u);
        out.writeDouble(vertex.v);
    }
}

void MapWriter::writeCamera(DataOutputStream& out, const CameraRecord& camera) {
    out.writeInt(camera.currentZone);
    out.writeInt(camera.eyeHeight);
    writeVec(out, camera.position);
    writeVec(out, camera.heading);
    writeVec(out, camera.viewDirection);
}

void MapWriter::writeLights(DataOutputStream& out, const std::vector<ZoneLightRecord>& zones) {
    writeCount(out, zones.size());
    for (const ZoneLightRecord& zone : zones) {
        out.writeInt(zone.zoneId);
        out.writeDouble(zone.ambientWeight);
        out.writeDouble(zone.directionalWeight);
        out.writeDouble(zone.pointWeight);
        writeCount(out, zone.lights.size());
        for (const LightRecord& light : zone.lights) {
            writeVec(out, light.position);
            // Goes out as a plain integer, not through writeBool, so whatever value was read is
            // reproduced.
            out.writeInt(light.castsShadows);
            // The unused pair holds its place in the record; without it the reader would take the
            // attenuations for these fields.
            out.writeDouble(light.unused1);
            out.writeDouble(light.unused2);
            out.writeDouble(light.constantAttenuation);
            out.writeDouble(light.linearAttenuation);
            out.writeDouble(light.quadraticAttenuation);
        }
    }
}

void MapWriter::writeSkyBox(DataOutputStream& out,
                            const std::array<std::int32_t, LevelFormat::skyFaces>& materials) {
    // No count is written, since the array type fixes the number and the reader relies on the same
    // size.
    for (std::int32_t material : materials) {
        out.writeInt(material);
    }
}

void MapWriter::writeAnimations(DataOutputStream& out, const std::vector<AnimationRecord>& animations) {
    writeCount(out, animations.size());
    for (const AnimationRecord& animation : animations) {
        out.writeInt(animation.kind);
        // The reserved values follow the kind without a count, so every animation takes the same
        // number of bytes.
        for (std::int32_t value : animation.reserved) {
            out.writeInt(value);
        }
    }
}

void MapWriter::writeParticles(DataOutputStream& out, const std::vector<SpriteRecord>& sprites,
                               const std::vector<ParticleSystemRecord>& systems) {
    // All sprites come before the system count, because readParticles finds that count only by
    // having consumed the last sprite.
    writeCount(out, sprites.size());
    for (const SpriteRecord& sprite : sprites) {
        writeSprite(out, sprite);
    }
    writeCount(out, systems.size());
    for (const ParticleSystemRecord& system : systems) {
        writeParticleSystem(out, system);
    }
}

void MapWriter::writeSprite(DataOutputStream& out, const SpriteRecord& sprite) {
    out.writeInt(sprite.width);
    out.writeInt(sprite.height);
    // Raw pixel bytes with no length of their own: the reader expects width times height times
    // LevelFormat::spritePixelBytes, which at four bytes a pixel is 24 for a 2x3 sprite. A sprite
    // with a zero side must have an empty list.
    out.write(sprite.pixels.data(), sprite.pixels.size());
}

void MapWriter::writeParticleSystem(DataOutputStream& out, const ParticleSystemRecord& system) {
    out.writeInt(system.zone);
    out.writeInt(system.kind);
    writeVec(out, system.position);
    // The only part of the record that varies in length, so it comes last with its count directly
    // in front.
    writeCount(out, system.spriteIndices.size());
    for (std::int32_t index : system.spriteIndices) {
        out.writeInt(index);
    }
}

} // namespace quarnel
