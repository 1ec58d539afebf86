// Reads the PNG files a level description names, as textures (palette PNGs as they are, others
// reduced to 256 colours) or as sprites (colour and opacity); a missing file is reported with the
// name of the file beside it that was likely meant.
#pragma once

#include "levelfile/LevelData.h"
#include "mapc/core/CompileContext.h"
#include "mapc/pictures/Picture.h"
#include "mapc/pictures/PngFile.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quarnel::mapc {

class PictureFiles {
public:
    // The largest PNG of each use, checked before it is decoded: textures are at most 512 wide
    // (the widest the engine draws), sprites as large as generated ones, the font's atlas as large
    // as the engine's text mapper could use.
    static constexpr PngFile::Limits TextureLimits{512, 8192, "a texture"};
    static constexpr PngFile::Limits SpriteLimits{1024, 1024, "a sprite"};
    static constexpr PngFile::Limits FontLimits{4096, 4096, "the font's atlas"};

    explicit PictureFiles(CompileContext& context);
    virtual ~PictureFiles() = default;

    // A texture from the PNG name (relative to the description's folder), within limits; a
    // colour key given overrides the file's transparent entry. False after reporting at place.
    bool textureFromFile(const std::string& name, std::optional<std::int32_t> colorKey,
                         const SourcePlace& place, const PngFile::Limits& limits, TextureRecord& texture);
    // A sprite from the PNG name, palette entries expanded to colour and opacity. False after
    // reporting at place.
    bool spriteFromFile(const std::string& name, const SourcePlace& place, Picture& picture);
    // The texture record of a palette picture with the given colour key (-1 for none).
    static TextureRecord textureFrom(const IndexedPicture& picture, std::int32_t colorKey);

private:
    bool readPng(const std::string& name, const SourcePlace& place, const PngFile::Limits& limits,
                 PngFile::Contents& contents);

    CompileContext& context;
};

} // namespace quarnel::mapc
