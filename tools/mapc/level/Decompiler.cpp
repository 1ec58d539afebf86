#include "mapc/level/Decompiler.h"

#include "mapc/pictures/PngFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>

namespace quarnel::mapc {
namespace {

// The entries of a list of picture positions: "<prefix><index>" for each one the level has, the
// bare number for any other, so that the description compiles back to the same list.
void writeReferences(std::ostream& out, const std::vector<std::int32_t>& indices, std::size_t count,
                     char prefix) {
    // With two textures and the prefix t, the list 0, 5, -1 becomes "t0", 5, -1.
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const std::int32_t index = indices[i];
        out << (i > 0 ? ", " : "");
        if (index >= 0 && std::size_t(index) < count) {
            out << '"' << prefix << index << '"';
        } else {
            out << index;
        }
    }
}

std::string indexedName(const char* prefix, std::size_t index) {
    char text[32];
    // Three digits are a minimum, not a limit: 7 with the prefix t gives t007.png, and 1234 gives
    // t1234.png.
    std::snprintf(text, sizeof text, "%s%03zu.png", prefix, index);
    return text;
}

std::string vec(const Vec3d& v) {
    return "[" + Decompiler::real(v.x) + ", " + Decompiler::real(v.y) + ", " + Decompiler::real(v.z) + "]";
}

std::string materialRef(const LevelData& level, std::int32_t index) {
    // A tile or sky side may hold a number that no material has, such as -1. It is written bare,
    // so it survives unchanged instead of naming a missing entry.
    if (index >= 0 && std::size_t(index) < level.materials.size()) {
        return "\"m" + std::to_string(index) + "\"";
    }
    return std::to_string(index);
}

IndexedPicture pictureOf(const TextureRecord& texture) {
    IndexedPicture picture;
    picture.width = texture.width;
    picture.height = texture.height;
    for (int i = 0; i < 256; ++i) {
        // The first and third byte of each colour change places between the level and the picture:
        // colour 1 takes its bytes 3, 4, 5 from 5, 4, 3.
        picture.palette[std::size_t(3 * i)] = texture.palette[std::size_t(3 * i + 2)];
        picture.palette[std::size_t(3 * i + 1)] = texture.palette[std::size_t(3 * i + 1)];
        picture.palette[std::size_t(3 * i + 2)] = texture.palette[std::size_t(3 * i)];
    }
    // Keeps all 256 colours, including those no pixel uses, since the level stores them too.
    picture.used = 256;
    picture.indices = texture.pixels;
    return picture;
}

} // namespace

std::string Decompiler::real(double value) {
    if (std::isfinite(value)) {
        char text[64];
        // Seventeen significant digits are enough to tell any two doubles apart, so 0.1 is written
        // as 0.10000000000000001.
        std::snprintf(text, sizeof text, "%.17g", value);
        std::string out = text;
        // TOML reads a bare 1 as an integer, so 1 becomes 1.0. Text like 1e+20 is already a real
        // and stays as it is.
        if (out.find_first_of(".e") == std::string::npos) {
            out += ".0";
        }
        // Only what reads back to the very same bits is written as a number.
        std::istringstream in(out);
        in.imbue(std::locale::classic());
        double back = 0.0;
        // Compares bits because == would treat -0.0 and 0.0 as equal. It also catches a C locale
        // that prints a decimal comma: 0,5 reads back as 0 here, and the value is written as bits
        // instead.
        if ((in >> back) && std::memcmp(&back, &value, sizeof value) == 0) {
            return out;
        }
    }
    // Reached by infinities, NaNs and numbers that did not read back. Infinity becomes
    // "0x7ff0000000000000", and a NaN keeps its payload.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char text[32];
    std::snprintf(text, sizeof text, "\"0x%016llx\"", static_cast<unsigned long long>(bits));
    return text;
}

std::string Decompiler::describe(const LevelData& level) {
    std::ostringstream out;
    out << "# A level description written by quarnel-mapc --decompile; compiling it gives the level\n"
           "# file it came from, byte for byte. Everything is written out raw: textures as palette\n"
           "# PNGs, zones as their tiles.\n";
    for (std::size_t t = 0; t < level.textures.size(); ++t) {
        out << "\n[[textures]]\nname = \"t" << t << "\"\nfile = \"textures/" << indexedName("t", t)
            << "\"\ncolor_key = " << level.textures[t].colorKey << "\n";
    }
    for (std::size_t m = 0; m < level.materials.size(); ++m) {
        const MaterialRecord& material = level.materials[m];
        out << "\n[[materials]]\nname = \"m" << m << "\"\nid = " << material.id << "\ntextures = [";
        writeReferences(out, material.textureIndices, level.textures.size(), 't');
        out << "]\n";
    }
    for (std::size_t s = 0; s < level.sprites.size(); ++s) {
        const SpriteRecord& sprite = level.sprites[s];
        out << "\n[[sprites]]\nname = \"s" << s << "\"\n";
        if (sprite.width > 0 && sprite.height > 0) {
            out << "file = \"sprites/" << indexedName("s", s) << "\"\n";
        } else {
            out << "size = [" << sprite.width << ", " << sprite.height << "]\n";
        }
    }
    for (const AnimationRecord& animation : level.animations) {
        out << "\n[[animations]]\nkind = " << animation.kind << "\n";
        bool any = false;
        for (std::int32_t r : animation.reserved) {
            any = any || r != 0;
        }
        // One non-zero entry brings out the whole list, zeros included, so that the positions stay
        // right.
        if (any) {
            out << "reserved = [";
            for (std::size_t i = 0; i < animation.reserved.size(); ++i) {
                out << (i > 0 ? ", " : "") << animation.reserved[i];
            }
            out << "]\n";
        }
    }
    for (const ZoneRecord& zone : level.zones) {
        out << "\n[[zones]]\nid = " << zone.id << "\nsky = " << (zone.skyVisible ? "true" : "false") << "\n";
        for (const TileRecord& tile : zone.tiles) {
            // TOML adds a [[zones.tiles]] table to the latest [[zones]] entry, so the tiles must
            // directly follow their own zone.
            out << "\n[[zones.tiles]]\nkind = " << tile.kind
                << "\nmaterial = " << materialRef(level, tile.materialId) << "\n";
            // The optional keys are left out when they hold their usual value: the enclosing
            // zone's id, target 0, shift 0 and animation -1. The reader of the description has to
            // assume the same values, or the bytes would differ.
            if (tile.zoneId != zone.id) {
                out << "zone = " << tile.zoneId << "\n";
            }
            if (tile.targetZone != 0) {
                out << "target = " << tile.targetZone << "\n";
            }
            if (tile.shiftMode != 0) {
                out << "shift = " << tile.shiftMode << "\n";
            }
            if (tile.animationId != -1) {
                out << "animation = " << tile.animationId << "\n";
            }
            out << "vertices = [";
            for (std::size_t i = 0; i < tile.vertices.size(); ++i) {
                const VertexRecord& v = tile.vertices[i];
                out << (i > 0 ? ", " : "") << "[" << real(v.x) << ", " << real(v.y) << ", " << real(v.z)
                    << ", " << real(v.u) << ", " << real(v.v) << "]";
            }
            out << "]\n";
        }
    }
    const CameraRecord& camera = level.camera;
    out << "\n[camera]\nzone = " << camera.currentZone << "\neye_height = " << camera.eyeHeight
        << "\nposition = " << vec(camera.position) << "\nheading = " << vec(camera.heading)
        << "\nview = " << vec(camera.viewDirection) << "\n";
    for (const ZoneLightRecord& entry : level.lightZones) {
        out << "\n[[lighting]]\nzone = " << entry.zoneId << "\nambient = " << real(entry.ambientWeight)
            << "\ndirectional = " << real(entry.directionalWeight) << "\npoint = " << real(entry.pointWeight)
            << "\n";
        // As with tiles, the lights belong to the [[lighting]] entry just above them. The unused
        // reals are written too, because they are part of the level's bytes.
        for (const LightRecord& light : entry.lights) {
            out << "\n[[lighting.lights]]\nposition = " << vec(light.position)
                << "\nshadows = " << light.castsShadows << "\nunused = [" << real(light.unused1) << ", "
                << real(light.unused2) << "]\nattenuation = [" << real(light.constantAttenuation) << ", "
                << real(light.linearAttenuation) << ", " << real(light.quadraticAttenuation) << "]\n";
        }
    }
    out << "\n[sky]\nmaterials = [";
    for (std::size_t f = 0; f < 6; ++f) {
        out << (f > 0 ? ", " : "") << materialRef(level, level.skyBoxMaterials[f]);
    }
    out << "]\n";
    for (const ParticleSystemRecord& system : level.particleSystems) {
        out << "\n[[particles]]\nzone = " << system.zone << "\nkind = " << system.kind
            << "\nposition = " << vec(system.position) << "\nsprites = [";
        writeReferences(out, system.spriteIndices, level.sprites.size(), 's');
        out << "]\n";
    }
    out << "\n[font]\ntexture = \"font.png\"\ncolor_key = " << level.font.colorKey << "\n";
    return out.str();
}

bool Decompiler::decompile(const LevelData& level, const std::string& directory, std::string* error) {
    namespace fs = std::filesystem;
    // With an error code passed in, create_directories reports failure there instead of throwing.
    // Its return value is no use here, as it is also false when the folder already exists.
    std::error_code code;
    fs::create_directories(fs::path(directory) / "textures", code);
    if (!code && !level.sprites.empty()) {
        fs::create_directories(fs::path(directory) / "sprites", code);
    }
    // error is written without a null check, so callers must pass a valid string.
    if (code) {
        *error = "cannot make the directory " + directory + ": " + code.message();
        return false;
    }
    for (std::size_t t = 0; t < level.textures.size(); ++t) {
        const std::string path = (fs::path(directory) / "textures" / indexedName("t", t)).string();
        if (!PngFile::writeIndexed(path, pictureOf(level.textures[t]), error)) {
            return false;
        }
    }
    for (std::size_t s = 0; s < level.sprites.size(); ++s) {
        const SpriteRecord& sprite = level.sprites[s];
        if (sprite.width <= 0 || sprite.height <= 0) {
            continue;
        }
        Picture picture(sprite.width, sprite.height);
        // The level stores alpha first and the picture wants it last, so the bytes 80, 10, 20, 30
        // become 10, 20, 30, 80. The loop stops at the end of the shorter buffer.
        for (std::size_t i = 0; i + 3 < sprite.pixels.size() && i + 3 < picture.rgba.size(); i += 4) {
            picture.rgba[i] = sprite.pixels[i + 1];
            picture.rgba[i + 1] = sprite.pixels[i + 2];
            picture.rgba[i + 2] = sprite.pixels[i + 3];
            picture.rgba[i + 3] = sprite.pixels[i];
        }
        const std::string path = (fs::path(directory) / "sprites" / indexedName("s", s)).string();
        if (!PngFile::writeRgba(path, picture, error)) {
            return false;
        }
    }
    if (!PngFile::writeIndexed((fs::path(directory) / "font.png").string(), pictureOf(level.font), error)) {
        return false;
    }
    // The description comes last, so a picture that fails leaves this call without writing
    // level.toml. Pictures already written stay in the folder.
    const std::string path = (fs::path(directory) / "level.toml").string();
    // Binary mode keeps line ends as plain newlines on Windows too.
    std::ofstream out(path, std::ios::binary);
    out << describe(level);
    // Closing flushes the buffer, so the test below also sees errors that appear only then, as
    // well as a file that never opened.
    out.close();
    if (!out) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace quarnel::mapc
