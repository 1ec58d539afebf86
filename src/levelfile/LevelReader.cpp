/*
 * Turns the bytes of a level file into a LevelData by walking them once from front to back with a
 * single stream. read wraps the bytes and calls readAll, which checks the header and then hands
 * the stream to one reader per section, in the order LevelFormat::sections gives. Nothing in the
 * bytes marks where a section starts, so each reader has to consume exactly its own fields or
 * everything after it is misread. Lists are sized only after their count has been held against the
 * bytes left. Failures travel as exceptions up to read, which turns them into false and a message.
 */
#include "levelfile/LevelReader.h"

#include "io/DataInputStream.h"
#include "io/InputFile.h"
#include "io/LevelFormat.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace quarnel {
namespace {

// A refusal with the offset it was found at; read() turns it into the error text.
class Refusal : public std::runtime_error {
public:
    Refusal(const std::string& what, std::int64_t at) : std::runtime_error(what), offset(at) {}
    std::int64_t offset;
};

// A count or size of records of recordBytes each that must be non-negative and fit the bytes left.
std::int32_t readCount(DataInputStream& in, std::int64_t recordBytes, const char* what) {
    // Taken before the count is read, so the reported offset points at the count itself and not
    // behind it.
    const std::int64_t at = in.position();
    const std::int32_t count = in.readInt();
    // Callers cast the result to std::size_t, where -1 would become an enormous list size.
    if (count < 0) {
        throw Refusal(std::string("negative ") + what + " " + std::to_string(count), at);
    }
    // Dividing the bytes left avoids a product that could overflow. With 100 bytes left and
    // records of 40, 100 / 40 gives 2, so a count of 2 passes and 3 is refused. Lists nested in a
    // record are checked by their own call once they are reached.
    if (recordBytes > 0 && count > in.remaining() / recordBytes) {
        throw Refusal(std::string(what) + " " + std::to_string(count) + " does not fit the " +
                          std::to_string(in.remaining()) + " bytes left",
                      at);
    }
    return count;
}

// Three separate statements fix the order x, y, z; as arguments of one call the reads could run in
// any order.
Vec3d readVec(DataInputStream& in) {
    Vec3d v;
    v.x = in.readDouble();
    v.y = in.readDouble();
    v.z = in.readDouble();
    return v;
}

// Serves both the textures of the materials section and the font, with what naming the one at
// fault in the message. The sizes are stored before they are checked, so a refused texture still
// shows them in the level.
void readTexture(DataInputStream& in, TextureRecord& texture, const char* what) {
    const std::int64_t at = in.position();
    texture.width = in.readInt();
    texture.height = in.readInt();
    texture.colorKey = in.readInt();
    // Both sides are tested before they are multiplied, since -2 times -3 would pass as 6 texels.
    if (texture.width <= 0 || texture.height <= 0) {
        throw Refusal(std::string(what) + " size " + std::to_string(texture.width) + "x" +
                          std::to_string(texture.height) + " is not positive",
                      at);
    }
    // The file holds three whole planes, red, green, blue, while memory holds interleaved entries
    // in the order blue, green, red. Entry 1, for example, takes planes[2][1] into palette[3],
    // planes[1][1] into palette[4] and planes[0][1] into palette[5]. MapWriter::writeTexture
    // undoes this.
    std::uint8_t planes[3][LevelFormat::paletteBytes / 3];
    in.read(planes, sizeof planes);
    for (int i = 0; i < 256; ++i) {
        texture.palette[3 * i] = planes[2][i];     // blue
        texture.palette[3 * i + 1] = planes[1][i]; // green
        texture.palette[3 * i + 2] = planes[0][i]; // red
    }
    // Widened before multiplying: 65536 by 65536 is 2^32, which 32 bits cannot hold. A texel is
    // one byte, so the product compares directly with the bytes left.
    const std::int64_t count = std::int64_t(texture.width) * texture.height;
    if (count > in.remaining()) {
        throw Refusal(std::string(what) + " of " + std::to_string(texture.width) + "x" +
                          std::to_string(texture.height) + " texels does not fit the " +
                          std::to_string(in.remaining()) + " bytes left",
                      at);
    }
    texture.pixels.resize(static_cast<std::size_t>(count));
    in.read(texture.pixels.data(), texture.pixels.size());
}

// The materials section: the textures, then the materials.
void readMaterials(DataInputStream& in, LevelData& level) {
    level.textures.resize(
        static_cast<std::size_t>(readCount(in, LevelFormat::textureRecordBytes, "texture count")));
    for (TextureRecord& texture : level.textures) {
        readTexture(in, texture, "texture");
    }
    level.materials.resize(
        static_cast<std::size_t>(readCount(in, LevelFormat::materialRecordBytes, "material count")));
    for (MaterialRecord& material : level.materials) {
        material.id = in.readInt();
        // The indices are kept as stored and are not compared with the number of textures.
        material.textureIndices.resize(static_cast<std::size_t>(
            readCount(in, LevelFormat::texturePositionBytes, "texture position count")));
        for (std::int32_t& index : material.textureIndices) {
            index = in.readInt();
        }
    }
}

// The zones with their tiles.
void readZones(DataInputStream& in, LevelData& level) {
    level.zones.resize(static_cast<std::size_t>(readCount(in, LevelFormat::zoneRecordBytes, "zone count")));
    for (ZoneRecord& zone : level.zones) {
        zone.id = in.readInt();
        // Remembered so that a refusal points at the flag, not at the tile count behind it.
        const std::int64_t skyAt = in.position();
        const std::int32_t sky = in.readInt();
        // skyVisible holds only true or false, so a stored 2 would become the same as 1 and could
        // not be written back as it was.
        if (sky != 0 && sky != 1) {
            throw Refusal("sky flag " + std::to_string(sky) + " is neither 0 nor 1", skyAt);
        }
        zone.skyVisible = sky != 0;
        zone.tiles.resize(
            static_cast<std::size_t>(readCount(in, LevelFormat::tileRecordBytes, "tile count")));
        for (TileRecord& tile : zone.tiles) {
            tile.kind = in.readInt();
            tile.materialId = in.readInt();
            tile.zoneId = in.readInt();
            tile.targetZone = in.readInt();
            tile.shiftMode = in.readInt();
            tile.animationId = in.readInt();
            tile.vertices.resize(
                static_cast<std::size_t>(readCount(in, LevelFormat::vertexBytes, "vertex count")));
            for (VertexRecord& vertex : tile.vertices) {
                vertex.x = in.readDouble();
                vertex.y = in.readDouble();
                vertex.z = in.readDouble();
                vertex.u = in.readDouble();
                vertex.v = in.readDouble();
            }
        }
    }
}

// A section of fixed size with no count in front: two integers, then three vectors, in the order
// MapWriter::writeCamera puts them.
void readCamera(DataInputStream& in, LevelData& level) {
    level.camera.currentZone = in.readInt();
    level.camera.eyeHeight = in.readInt();
    level.camera.position = readVec(in);
    level.camera.heading = readVec(in);
    level.camera.viewDirection = readVec(in);
}

// The lights section: per zone entry its weights and lights.
void readLights(DataInputStream& in, LevelData& level) {
    level.lightZones.resize(
        static_cast<std::size_t>(readCount(in, LevelFormat::lightZoneRecordBytes, "light zone count")));
    for (ZoneLightRecord& entry : level.lightZones) {
        entry.zoneId = in.readInt();
        entry.ambientWeight = in.readDouble();
        entry.directionalWeight = in.readDouble();
        entry.pointWeight = in.readDouble();
        entry.lights.resize(static_cast<std::size_t>(readCount(in, LevelFormat::lightBytes, "light count")));
        for (LightRecord& light : entry.lights) {
            light.position = readVec(in);
            // Kept as the raw integer, unlike the sky flag, so values other than 0 and 1 need no
            // refusal and survive a rewrite.
            light.castsShadows = in.readInt();
            // These two are stored so a rewrite can give them back; skipping the reads would also
            // shift the three attenuations that follow.
            light.unused1 = in.readDouble();
            light.unused2 = in.readDouble();
            light.constantAttenuation = in.readDouble();
            light.linearAttenuation = in.readDouble();
            light.quadraticAttenuation = in.readDouble();
        }
    }
}

void readSky(DataInputStream& in, LevelData& level) {
    // The array's own size says how many integers are read, as the file stores no count here.
    for (std::int32_t& material : level.skyBoxMaterials) {
        material = in.readInt();
    }
}

void readAnimations(DataInputStream& in, LevelData& level) {
    level.animations.resize(
        static_cast<std::size_t>(readCount(in, LevelFormat::animationRecordBytes, "animation count")));
    for (AnimationRecord& animation : level.animations) {
        animation.kind = in.readInt();
        // Reading the reserved values keeps the stream in step with the next animation and
        // preserves them for writing.
        for (std::int32_t& reserved : animation.reserved) {
            reserved = in.readInt();
        }
    }
}

// The particles section: the sprites, then the particle systems.
void readParticles(DataInputStream& in, LevelData& level) {
    level.sprites.resize(
        static_cast<std::size_t>(readCount(in, LevelFormat::spriteRecordBytes, "sprite count")));
    for (SpriteRecord& sprite : level.sprites) {
        const std::int64_t at = in.position();
        sprite.width = in.readInt();
        sprite.height = in.readInt();
        // Zero is allowed here, unlike in readTexture: a 0x5 sprite has no pixels and leaves an
        // empty list.
        if (sprite.width < 0 || sprite.height < 0) {
            throw Refusal("sprite size " + std::to_string(sprite.width) + "x" +
                              std::to_string(sprite.height) + " is negative",
                          at);
        }
        // The pixel count is compared before it becomes a byte count: 2^31 - 1 squared times 4
        // does not fit 64 bits.
        const std::int64_t pixelCount = std::int64_t(sprite.width) * sprite.height;
        // At four bytes a pixel and 100 bytes left the limit is 25, so a 5x5 sprite passes and a
        // 13x2 one, with 26, is refused.
        if (pixelCount > in.remaining() / LevelFormat::spritePixelBytes) {
            throw Refusal("sprite of " + std::to_string(sprite.width) + "x" + std::to_string(sprite.height) +
                              " pixels does not fit the " + std::to_string(in.remaining()) + " bytes left",
                          at);
        }
        // The check above keeps this product within the bytes left, so it cannot overflow.
        sprite.pixels.resize(static_cast<std::size_t>(pixelCount * LevelFormat::spritePixelBytes));
        in.read(sprite.pixels.data(), sprite.pixels.size());
    }
    level.particleSystems.resize(static_cast<std::size_t>(
        readCount(in, LevelFormat::particleSystemRecordBytes, "particle system count")));
    for (ParticleSystemRecord& system : level.particleSystems) {
        system.zone = in.readInt();
        system.kind = in.readInt();
        system.position = readVec(in);
        system.spriteIndices.resize(
            static_cast<std::size_t>(readCount(in, LevelFormat::spriteIndexBytes, "sprite index count")));
        for (std::int32_t& index : system.spriteIndices) {
            index = in.readInt();
        }
    }
}

// Mirrors MapWriter::writeSection, and a new section needs a case in both. There is no default, so
// a value without a case would read nothing and leave the stream where it was.
void readSection(DataInputStream& in, LevelFormat::Section section, LevelData& level) {
    switch (section) {
    case LevelFormat::Section::Materials:
        return readMaterials(in, level);
    case LevelFormat::Section::Zones:
        return readZones(in, level);
    case LevelFormat::Section::Camera:
        return readCamera(in, level);
    case LevelFormat::Section::Lights:
        return readLights(in, level);
    case LevelFormat::Section::Sky:
        return readSky(in, level);
    case LevelFormat::Section::Animations:
        return readAnimations(in, level);
    case LevelFormat::Section::Particles:
        return readParticles(in, level);
    case LevelFormat::Section::Font:
        return readTexture(in, level.font, "font");
    }
}

} // namespace

bool LevelReader::read(const std::uint8_t* data, std::size_t size, LevelData& level,
                       std::string* error) const {
    // Cleared first, so a failed read leaves 0 here and not the count of an earlier one. As this
    // changes the object from a const method, calls running at the same time need a reader each.
    trailing = 0;
    DataInputStream in(data, size);
    try {
        readAll(in, level);
        // Set only once every section has been read; bytes left over do not make the read fail.
        trailing = in.remaining();
        return true;
    } catch (const Refusal& refusal) {
        // Refusal derives from std::exception through std::runtime_error, so its handler must stay
        // first or the message and offset would be lost to the general one.
        if (error != nullptr) {
            *error = std::string(refusal.what()) + " (offset " + std::to_string(refusal.offset) + ")";
        }
    } catch (const std::exception&) {
        // The offset given here is the size of the stream, not the start of the record that was
        // cut short.
        if (error != nullptr) {
            *error = "the file ends inside a record (offset " + std::to_string(in.size()) + ")";
        }
    }
    return false;
}

bool LevelReader::readFile(const std::string& path, LevelData& level, std::string* error) const {
    std::vector<std::uint8_t> bytes;
    std::string why;
    // why is a local string so that there is somewhere to put the reason even when error is null.
    // If this step fails, read is not called, and both level and the trailing count stay as they
    // were.
    if (!InputFile::read(path, InputFile::MaxLevelBytes, bytes, why)) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    }
    return read(bytes.data(), bytes.size(), level, error);
}

void LevelReader::readAll(DataInputStream& in, LevelData& level) const {
    // Empties a reused level, so no list of an earlier file survives. The old contents are
    // therefore gone even when the header is then refused.
    level = LevelData();
    level.magic = in.readInt();
    level.version = in.readInt();
    // Magic and version are already stored at this point, so a caller can still look at them after
    // the refusal.
    if (!LevelFormat::isHeader(level.magic, level.version)) {
        throw Refusal("not a level file: magic " + std::to_string(level.magic) + ", version " +
                          std::to_string(level.version),
                      0);
    }
    // MapWriter::write loops over the same list, which keeps the section order of reading and
    // writing equal.
    for (const LevelFormat::Section section : LevelFormat::sections) {
        readSection(in, section, level);
    }
}

} // namespace quarnel
