/*
 * Draws a line of overlay text by copying glyph pixels from the font's atlas into the frame
 * buffer. Each byte goes through codeFor to a glyph number, from there to an atlas cell, and the
 * palette indices in that cell become colours. Reads are bounded by hasFont, which drawText asks
 * first, and writes by tests on each row and pixel. Drawing changes no member.
 */
#include "raster/TextMapper.h"

#include "raster/RasterTarget.h"

#include <cstddef>
#include <cstdint>

namespace quarnel {

namespace {

constexpr int cellWidth = 9;   // pixels per glyph across, in the atlas and on screen
constexpr int cellHeight = 13; // rows per glyph
constexpr int unknownCode = 127;

} // namespace

bool TextMapper::hasFont() const {
    // The size tests come first, so a negative width or height fails before it is cast to an
    // unsigned type.
    return font.width >= atlasWidth && font.height >= atlasHeight &&
           font.pixels.size() ==
               static_cast<std::size_t>(font.width) * static_cast<std::size_t>(font.height) &&
           font.palette.size() == static_cast<std::size_t>(Image::paletteBytes);
}

int TextMapper::codeFor(std::uint8_t byte) {
    if (byte >= firstCode && byte <= 127) {
        return byte;
    }
    switch (byte) {
    case 0xC4: // A umlaut
        return 128;
    case 0xD6: // O umlaut
        return 129;
    case 0xDC: // U umlaut
        return 130;
    case 0xE4: // a umlaut
        return 131;
    case 0xF6: // o umlaut
        return 132;
    case 0xFC: // u umlaut
        return 133;
    case 0xDF: // sharp s
        return 134;
    default:
        return unknownCode;
    }
}

void TextMapper::drawText(std::uint8_t* frameBuffer, int width, int height, const char* text, int x, int y,
                          RowBand band) const {
    if (frameBuffer == nullptr || text == nullptr || width <= 0 || height <= 0 || !hasFont()) {
        return;
    }
    const std::uint8_t* texels = font.pixels.data();
    const std::uint8_t* palette = font.palette.data();
    const std::int64_t fontWidth = font.width;
    // Positions are worked out in 64 bits so that no start position or string length can overflow.
    for (std::int64_t i = 0; text[i] != '\0'; ++i) {
        const std::int64_t left = static_cast<std::int64_t>(x) + cellWidth * i;
        if (left >= width) {
            break; // this glyph and every later one lie past the right edge
        }
        // With x = -20, glyphs 0 and 1 end at columns -11 and -2 and are skipped; glyph 2 starts
        // at -2 and loses its first two columns below.
        if (left + cellWidth <= 0) {
            continue;
        }
        // 'A' is code 65, so glyph 33, whose cell starts at atlas column 9 * 1 = 9 and row 17 * 2
        // + 7 = 41.
        const int glyph = codeFor(static_cast<std::uint8_t>(text[i])) - firstCode;
        const std::int64_t glyphColumn = static_cast<std::int64_t>(cellWidth) * (glyph % glyphsPerRow);
        const std::int64_t glyphRow =
            static_cast<std::int64_t>(glyphRowPitch) * (glyph / glyphsPerRow) + glyphTopRow;
        for (int t = 0; t < cellHeight; ++t) {
            const std::int64_t row = static_cast<std::int64_t>(y) + t;
            if (row < 0 || row >= height || !band.holds(static_cast<int>(row))) {
                continue;
            }
            const std::uint8_t* source = texels + (glyphRow + t) * fontWidth + glyphColumn;
            for (int k = 0; k < cellWidth; ++k) {
                const std::int64_t column = left + k;
                const int p = source[k];
                if (column < 0 || column >= width || p == font.colorKey) {
                    continue;
                }
                std::uint8_t* pixel = frameBuffer + (row * width + column) * RasterTarget::frameBytes;
                const std::uint8_t* entry = palette + static_cast<std::ptrdiff_t>(p) * 3;
                // The palette stores red first and the frame blue first, so the outer bytes change
                // places.
                pixel[0] = entry[2];
                pixel[1] = entry[1];
                pixel[2] = entry[0];
            }
        }
    }
}

} // namespace quarnel
