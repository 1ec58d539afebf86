// Reads the textures, sprites and font of a level description: pictures from PNG files or
// generators, reduced to the level's palettes, and the names the rest of the description uses.
#pragma once

#include "mapc/core/CompileContext.h"
#include "mapc/core/TomlTable.h"
#include "mapc/pictures/GeneratorParams.h"
#include "mapc/pictures/Picture.h"
#include "mapc/pictures/PictureFiles.h"
#include "mapc/pictures/PngFile.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quarnel::mapc {

class PictureReader {
public:
    // The pixels all generated textures and sprites of a level may hold together, frames counted:
    // one texture of the largest size. It bounds the time a compile paints (about 7 s of noise)
    // and its memory; the demo paints 2.1 million.
    static constexpr std::size_t MaxGeneratedPixels = std::size_t(4096) * 4096;

    explicit PictureReader(CompileContext& context);
    virtual ~PictureReader() = default;

    // LevelCompiler, first of all: every [[textures]] table, in order.
    void readTextures(TomlTable& top);
    // LevelCompiler, after the materials: every [[sprites]] table.
    void readSprites(TomlTable& top);
    // LevelCompiler, last: the [font] table, or the built-in font when there is none.
    void readFont(TomlTable& top);
    // Texture positions named by "name" (all frames) or "name#k" (one frame); a texture that could
    // not be made (reported) is named but gives none.
    bool texturesNamed(const std::string& reference, std::vector<std::int32_t>& indices);
    // A texture left out for reusing a name, as "the texture at line 12, left out for reusing the
    // name 'stone'"; empty when there is none. The name it was meant to have is likely unknown.
    const std::string& leftOutTexture() const { return leftOut; }
    // Particle systems: the sprite positions a list of names or positions gives.
    bool resolveSprites(const toml::node& node, std::vector<std::int32_t>& indices);

private:
    struct TextureEntry {
        std::vector<std::int32_t> indices;
        SourcePlace place;
    };

    // Counts a generated picture of size and frames against MaxGeneratedPixels; false after
    // reporting at its size (what names it) when it does not fit.
    bool takePixels(const toml::table& table, TomlTable& t, const std::vector<double>& size,
                    std::int32_t frames, const std::string& what);
    // Hands the keys of a picture table that the compiler does not know itself to a generator.
    void collectParams(const toml::table& table, TomlTable& reader, GeneratorParams& params);
    void reportParams(const GeneratorParams& params, const std::string& generator, const SourcePlace& place);
    template <typename Generators>
    void generateFrames(const toml::table& table, TomlTable& t, const std::string& generator,
                        const std::vector<double>& size, std::int32_t frames, std::uint32_t seed,
                        const std::function<void(const Picture&)>& add);
    void generateTexture(const toml::table& table, TomlTable& t, const std::string& generator,
                         const std::vector<double>& size, std::int32_t frames, std::uint32_t seed,
                         std::optional<std::int32_t> colorKey, std::size_t messagesBefore,
                         const std::string& name, TextureEntry& entry);
    std::int32_t addTexture(TextureRecord texture, const SourcePlace& place, const std::string& name);

    CompileContext& context;
    PictureFiles files;
    std::map<std::string, TextureEntry> textureNames;
    std::string leftOut; // the first texture left out for its name
    std::map<std::string, std::vector<std::int32_t>> spriteNames;
    std::size_t generatedPixels = 0; // of the textures and sprites generated so far
};

} // namespace quarnel::mapc
