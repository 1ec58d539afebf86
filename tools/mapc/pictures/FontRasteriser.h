// Rasterises a TrueType font with FreeType into the overlay's glyph atlas: 16 glyphs per row in
// cells of 9 × 13 pixels, glyph rows 17 texture rows apart starting 7 rows down, for the codes 32
// to 126, the unknown-character glyph 127 and the German letters Ä Ö Ü ä ö ü ß as 128 to 134.
#pragma once

#include "levelfile/LevelData.h"
#include "mapc/pictures/GeneratorParams.h"

#include <string>

namespace quarnel::mapc {

class FontRasteriser {
public:
    virtual ~FontRasteriser() = default;

    static constexpr int cellWidth = 9;
    static constexpr int cellHeight = 13;
    static constexpr int glyphsPerRow = 16;
    static constexpr int firstCode = 32;
    static constexpr int lastCode = 134;
    static constexpr int atlasWidth = cellWidth * glyphsPerRow;                                       // 144
    static constexpr int atlasHeight = 17 * ((lastCode - firstCode) / glyphsPerRow) + 7 + cellHeight; // 122

    struct Options {
        std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
        int pixelSize = 0; // 0: the largest size at which every glyph fits its cell
        Colour colour{255, 255, 255};
        Colour outline{16, 16, 16};
        bool drawOutline = true; // a one-pixel dark rim keeps the text readable on any picture
    };

    // The level compiler's font section: a texture record of palette indices, entry 0 the colour
    // key, 1 the glyphs and 2 their rim. False with a reason when the font cannot be used.
    static bool rasterise(const Options& options, TextureRecord& font, std::string* error);
};

} // namespace quarnel::mapc
