/*
 * Turns a font file into a palette-indexed atlas of fixed cells. rasterise opens the font, renders
 * the whole character set at falling sizes until one fits, and then lays the stored bitmaps out on
 * a shared baseline, adding a rim where asked. The helpers map atlas codes to Unicode and unpack
 * FreeType's bitmaps into plain 0 and 1 bytes, so the layout step needs nothing more from
 * FreeType. The output record is not touched until a size has been chosen, so a failure leaves the
 * caller's font as it was.
 */
#include "mapc/pictures/FontRasteriser.h"

#include "mapc/core/SourceFile.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarnel::mapc {
namespace {

// The character each atlas code shows; 127 stands for every byte the text mapper cannot show.
unsigned long characterFor(int code) {
    // Indexed by code - 128, so the seven entries cover 128 to 134 and must stay in step with
    // lastCode.
    static const unsigned long german[7] = {0xC4, 0xD6, 0xDC, 0xE4, 0xF6, 0xFC, 0xDF};
    if (code >= 128) {
        return german[code - 128];
    }
    if (code == 127) {
        return 0x25A1; // white square
    }
    return static_cast<unsigned long>(code);
}

struct Glyph {
    int width = 0;
    int rows = 0;
    int left = 0; // bitmap_left
    int top = 0;  // bitmap_top: rows above the baseline
    int advance = 0;
    std::vector<std::uint8_t> ink; // width × rows, 1 where the glyph is drawn
};

// Owns the FreeType handles, so every early return in rasterise releases them. The face goes
// first, because FT_Done_FreeType also destroys the faces still open and releasing one afterwards
// would free it twice.
struct Library {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Library() {
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }
};

bool render(FT_Face face, int code, Glyph& glyph) {
    FT_UInt index = FT_Get_Char_Index(face, characterFor(code));
    // Index 0 means the font lacks the character. Only the unknown-character glyph falls back to a
    // question mark; other codes then show the font's own missing-glyph shape.
    if (index == 0 && code == 127) {
        index = FT_Get_Char_Index(face, '?');
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
        return false;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.width = int(bitmap.width);
    glyph.rows = int(bitmap.rows);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    // FreeType gives advances in 1/64 pixel, so 640 becomes 10.
    glyph.advance = int(slot->advance.x >> 6);
    // Clears the ink left by a larger size tried earlier, since the same Glyph objects are reused.
    glyph.ink.assign(std::size_t(glyph.width) * glyph.rows, 0);
    for (int y = 0; y < glyph.rows; ++y) {
        const unsigned char* row = bitmap.buffer + y * bitmap.pitch;
        for (int x = 0; x < glyph.width; ++x) {
            bool on = false;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                // Eight pixels share a byte, leftmost in the highest bit: x 10 tests bit 0x20 of
                // row[1].
                on = (row[x >> 3] & (0x80 >> (x & 7))) != 0;
            } else {
                on = row[x] >= 128;
            }
            glyph.ink[std::size_t(y) * glyph.width + x] = on ? 1 : 0;
        }
    }
    return true;
}

} // namespace

bool FontRasteriser::rasterise(const Options& options, TextureRecord& font, std::string* error) {
    Library ft;
    if (FT_Init_FreeType(&ft.library) != 0) {
        *error = "FreeType could not start";
        return false;
    }
    std::string why;
    if (!SourceFile::isRegular(options.fontPath, why)) {
        *error = "cannot load the font: " + why;
        return false;
    }
    if (FT_New_Face(ft.library, options.fontPath.c_str(), 0, &ft.face) != 0) {
        *error = "cannot load the font " + options.fontPath;
        return false;
    }
    // The rim needs a free pixel on every side, which shrinks the usable cell from 9 × 13 to 7 ×
    // 11.
    const int margin = options.drawOutline ? 1 : 0;
    const int usableWidth = cellWidth - 2 * margin;
    const int usableHeight = cellHeight - 2 * margin;
    std::vector<Glyph> glyphs(lastCode - firstCode + 1);
    int baseline = 0;
    int chosen = 0;
    const int largest = options.pixelSize > 0 ? options.pixelSize : 20;
    const int smallest = options.pixelSize > 0 ? options.pixelSize : 6;
    // Tries sizes from large to small and stops at the first that fits, so glyphs still holds that
    // size's bitmaps afterwards. A requested size makes both limits equal and gives a single pass.
    for (int size = largest; size >= smallest && chosen == 0; --size) {
        if (FT_Set_Pixel_Sizes(ft.face, 0, FT_UInt(size)) != 0) {
            continue;
        }
        int above = 0, below = 0, widest = 0;
        bool ok = true;
        for (int code = firstCode; code <= lastCode && ok; ++code) {
            Glyph& glyph = glyphs[std::size_t(code - firstCode)];
            ok = render(ft.face, code, glyph);
            // Blank glyphs such as the space have no rows and must not affect the extents.
            if (glyph.rows > 0) {
                above = std::max(above, glyph.top);
                // Rows under the baseline: 9 rows with a top of 7 leave 2 below.
                below = std::max(below, glyph.rows - glyph.top);
                widest = std::max(widest, glyph.width);
            }
        }
        // The sum of the tallest rise and the deepest drop must fit, as all glyphs share one
        // baseline. A requested size is taken even if it is too big; its excess ink is clipped
        // below.
        if (ok && (above + below <= usableHeight || options.pixelSize > 0) &&
            (widest <= usableWidth || options.pixelSize > 0)) {
            chosen = size;
            // With margin 1 and 8 rows above, the baseline is 9 and the tallest glyph starts at
            // cell row 1.
            baseline = margin + std::min(above, usableHeight);
        }
    }
    if (chosen == 0) {
        *error = "no size of the font " + options.fontPath + " fits the 9 x 13 glyph cells";
        return false;
    }

    font = TextureRecord();
    font.width = atlasWidth;
    font.height = atlasHeight;
    font.colorKey = 0;
    // The text mapper copies palette entries into the picture in reverse byte order (red first),
    // so each colour is stored with red and blue exchanged to appear as given.
    auto store = [&font](int index, const Colour& c) {
        auto clampByte = [](double v) { return std::uint8_t(std::clamp(std::lround(v), 0l, 255l)); };
        font.setColor(index, clampByte(c.b), clampByte(c.g), clampByte(c.r));
    };
    store(0, Colour{0, 0, 0});
    store(1, options.colour);
    store(2, options.outline);
    // Index 0 is the colour key, so the gaps between glyph rows stay transparent.
    font.pixels.assign(std::size_t(atlasWidth) * atlasHeight, 0);
    for (int code = firstCode; code <= lastCode; ++code) {
        const Glyph& glyph = glyphs[std::size_t(code - firstCode)];
        const int g = code - firstCode;
        // Code 65 is glyph 33, in column 1 of row 2, so its cell starts at x 9, y 41.
        const int cellX = cellWidth * (g % glyphsPerRow);
        const int cellY = 17 * (g / glyphsPerRow) + 7;
        // Centre the advance in the cell; keep the ink inside the usable area.
        int x0 = margin + (usableWidth - glyph.advance) / 2 + glyph.left;
        // The inner max keeps the upper bound from falling below margin for an overwide glyph;
        // std::clamp is undefined when its bounds are reversed.
        x0 = std::clamp(x0, margin, std::max(margin, cellWidth - margin - glyph.width));
        const int y0 = baseline - glyph.top;
        std::uint8_t cell[cellHeight][cellWidth] = {};
        for (int y = 0; y < glyph.rows; ++y) {
            for (int x = 0; x < glyph.width; ++x) {
                const int cx = x0 + x;
                const int cy = y0 + y;
                // Drops ink outside the cell, which would otherwise write past the local array.
                if (glyph.ink[std::size_t(y) * glyph.width + x] != 0 && cx >= 0 && cx < cellWidth &&
                    cy >= 0 && cy < cellHeight) {
                    cell[cy][cx] = 1;
                }
            }
        }
        // Runs after all the ink is placed, because a rim pixel is an empty one that touches ink,
        // diagonals included.
        if (options.drawOutline) {
            for (int y = 0; y < cellHeight; ++y) {
                for (int x = 0; x < cellWidth; ++x) {
                    if (cell[y][x] != 0) {
                        continue;
                    }
                    bool near = false;
                    for (int dy = -1; dy <= 1 && !near; ++dy) {
                        for (int dx = -1; dx <= 1 && !near; ++dx) {
                            const int nx = x + dx, ny = y + dy;
                            // Comparing with 1 and not with nonzero stops rim pixels, marked 2,
                            // from spreading the rim further.
                            near =
                                nx >= 0 && nx < cellWidth && ny >= 0 && ny < cellHeight && cell[ny][nx] == 1;
                        }
                    }
                    if (near) {
                        cell[y][x] = 2;
                    }
                }
            }
        }
        for (int y = 0; y < cellHeight; ++y) {
            for (int x = 0; x < cellWidth; ++x) {
                font.pixels[std::size_t(cellY + y) * atlasWidth + std::size_t(cellX + x)] = cell[y][x];
            }
        }
    }
    return true;
}

} // namespace quarnel::mapc
