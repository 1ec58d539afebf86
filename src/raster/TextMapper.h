// The overlay's text rasterizer. It keeps the bitmap font (which the map loader reads), a palette
// texture holding the glyphs of codes 32 to 134 in rows of 16 (9 x 13 pixels each, glyph rows 17
// texture rows apart, starting 7 rows down); texels equal to the colour key are transparent.
#pragma once

#include "base/SingleInstance.h"
#include "lighting/Texture.h"
#include "raster/RowBand.h"

#include <cstdint>

namespace quarnel {

class TextMapper : public SingleInstance<TextMapper> {
public:
    static constexpr int glyphsPerRow = 16;
    static constexpr int glyphRowPitch = 17; // texture rows from one glyph row to the next
    static constexpr int glyphTopRow = 7;    // texture row of the first glyph row's top
    static constexpr int firstCode = 32;
    static constexpr int lastCode = 134;
    // The smallest atlas that holds every glyph: 144 columns and 122 rows.
    static constexpr int atlasWidth = 9 * glyphsPerRow;
    static constexpr int atlasHeight =
        glyphRowPitch * ((lastCode - firstCode) / glyphsPerRow) + glyphTopRow + 13;

    virtual ~TextMapper() = default;
    TextMapper(const TextMapper&) = delete;
    TextMapper& operator=(const TextMapper&) = delete;

    // Whether drawing may read glyphs: all texels present and at least the atlas size.
    bool hasFont() const;
    // The code whose glyph draws a byte of Windows-1252 text: 32 to 127 themselves, the German
    // umlauts and sharp s 128 to 134, every other byte 127.
    static int codeFor(std::uint8_t byte);
    // The zero-terminated text with its first glyph's
    // top-left pixel at column x, row y of a frame buffer of width x height pixels of 3 bytes,
    // rows top first, 9 pixels per character. Pixels past the buffer's edges are left out;
    // nothing is drawn without a usable font.
    // With a band, only the band's rows of the buffer are written (the renderer's workers).
    void drawText(std::uint8_t* frameBuffer, int width, int height, const char* text, int x, int y,
                  RowBand band = RowBand{}) const;

    Texture font;                  // palette indices with a 256-entry palette and a colour key
    std::int32_t glyphWidth = 9;   // pixels per glyph across
    std::int32_t glyphHeight = 13; // rows per glyph

private:
    friend class SingleInstance<TextMapper>;
    TextMapper() = default;
};

} // namespace quarnel
