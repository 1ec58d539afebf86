// The level file's layout, known once: its header, the order of its sections and the fewest bytes
// each record takes. The engine's section readers (which log, mend and read on) and the tools'
// LevelReader (which refuses what it cannot hold faithfully) both follow it; the records' fields
// are read by their owners.
#pragma once

#include <array>
#include <cstdint>

namespace quarnel {

class LevelFormat {
public:
    // The header: the magic (bytes 00 0B 04 2B), then the version, both ints.
    static constexpr std::int32_t magic = 721963;
    static constexpr std::int32_t version = 2;
    static constexpr std::int64_t headerBytes = 8;
    // Whether a file that starts with these two ints is a level this program reads.
    static constexpr bool isHeader(std::int32_t fileMagic, std::int32_t fileVersion) {
        return fileMagic == magic && fileVersion == version;
    }

    // The sections after the header. They follow one another in this order with nothing between
    // them; each reader stops where its records end and the next starts there. Bytes after the font
    // are ignored.
    enum class Section { Materials, Zones, Camera, Lights, Sky, Animations, Particles, Font };
    static constexpr std::array<Section, 8> sections = {
        Section::Materials, Section::Zones,      Section::Camera,    Section::Lights,
        Section::Sky,       Section::Animations, Section::Particles, Section::Font};
    // A section's name in messages ("materials", "zones", ...); the header's is "header".
    static constexpr const char* headerName = "header";
    static constexpr const char* name(Section section) {
        switch (section) {
        case Section::Materials:
            return "materials";
        case Section::Zones:
            return "zones";
        case Section::Camera:
            return "camera";
        case Section::Lights:
            return "lights";
        case Section::Sky:
            return "sky";
        case Section::Animations:
            return "animations";
        case Section::Particles:
            return "particles";
        case Section::Font:
            return "font";
        }
        return "";
    }

    // The primitives: big-endian ints (bools are ints) and doubles.
    static constexpr std::int64_t intBytes = 4;
    static constexpr std::int64_t doubleBytes = 8;
    static constexpr std::int64_t vecBytes = 3 * doubleBytes; // x, y, z

    // The fewest bytes of each record, so that a count the rest of the file cannot hold is caught
    // before anything is read for it. Variable parts follow where a record has them.
    static constexpr std::int64_t paletteBytes = 3 * 256; // the red, green and blue planes
    // A texture (and the font): width, height, colour key, palette; then width x height texels.
    static constexpr std::int64_t textureRecordBytes = 3 * intBytes + paletteBytes;
    // A material: id, texture count; then the texture positions.
    static constexpr std::int64_t materialRecordBytes = 2 * intBytes;
    static constexpr std::int64_t texturePositionBytes = intBytes;
    // A zone: id, sky flag, tile count; then the tiles.
    static constexpr std::int64_t zoneRecordBytes = 3 * intBytes;
    // A tile: kind, material, zone, target zone, shift mode, animation, vertex count; then the vertices.
    static constexpr std::int64_t tileRecordBytes = 7 * intBytes;
    static constexpr std::int64_t vertexBytes = 5 * doubleBytes; // x, y, z, u, v
    // The camera: zone, eye height, position, heading, view direction.
    static constexpr std::int64_t cameraBytes = 2 * intBytes + 3 * vecBytes;
    // A zone's entry of the lights section: zone id, three weights, light count; then the lights.
    static constexpr std::int64_t lightZoneRecordBytes = intBytes + 3 * doubleBytes + intBytes;
    // A light: position, shadow flag, two unused reals, three attenuation terms.
    static constexpr std::int64_t lightBytes = vecBytes + intBytes + 5 * doubleBytes;
    // The sky box: one material int per face.
    static constexpr int skyFaces = 6;
    // An animation: kind, then seven reserved ints.
    static constexpr int animationRecordInts = 8;
    static constexpr std::int64_t animationRecordBytes = animationRecordInts * intBytes;
    // A sprite: width, height; then width x height pixels of four bytes.
    static constexpr std::int64_t spriteRecordBytes = 2 * intBytes;
    static constexpr std::int64_t spritePixelBytes = 4;
    // A particle system: zone, kind, position, sprite count; then the sprite indices.
    static constexpr std::int64_t particleSystemRecordBytes = 2 * intBytes + vecBytes + intBytes;
    static constexpr std::int64_t spriteIndexBytes = intBytes;
};

} // namespace quarnel
