#include "raster/TextMapper.h"

#include "base/Clock.h"
#include "base/VirtualTimeSource.h"
#include "engine/Text.h"
#include "lighting/SurfaceCache.h"
#include "raster/Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quarnel {
namespace {

constexpr int W = 640;
constexpr int H = 400;
constexpr int margin = 4096;
constexpr std::uint8_t canary = 0xCD;
constexpr std::uint8_t background = 0x22;
constexpr std::uint8_t key = 0; // the font's transparent index

class TextMapperDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setSource(&clock);
        text.reset(TextMapper::instance());
        text->font.create(TextMapper::atlasWidth, Image::Indexed8, TextMapper::atlasHeight);
        text->font.setColorKey(key);
        // Palette entry p holds (p, 255 - p, p / 2) in its bytes 0, 1 and 2.
        for (int p = 0; p < 256; ++p) {
            text->font.palette[p * 3] = static_cast<std::uint8_t>(p);
            text->font.palette[p * 3 + 1] = static_cast<std::uint8_t>(255 - p);
            text->font.palette[p * 3 + 2] = static_cast<std::uint8_t>(p / 2);
        }
        ASSERT_TRUE(text->hasFont());
        frame.assign(W * H * 3 + 2 * margin, canary);
        std::memset(pixels(), background, W * H * 3);
    }
    void TearDown() override {
        text.reset();
        Clock::setSource(nullptr);
    }

    // Sets every texel of glyph g's 9 x 13 cell to index(t, k) for glyph row t and column k.
    void fillCell(int g, const std::function<int(int, int)>& index) {
        const int left = 9 * (g % 16);
        const int top = 17 * (g / 16) + 7;
        for (int t = 0; t < 13; ++t) {
            for (int k = 0; k < 9; ++k) {
                text->font.pixels[(top + t) * text->font.width + left + k] =
                    static_cast<std::uint8_t>(index(t, k));
            }
        }
    }
    // Every glyph cell filled with the index g + 1.
    void codeEveryCell() {
        for (int g = 0; g <= TextMapper::lastCode - TextMapper::firstCode; ++g) {
            fillCell(g, [g](int, int) { return g + 1; });
        }
    }

    std::uint8_t* pixels() { return frame.data() + margin; }
    const std::uint8_t* pixel(int column, int row) const {
        return frame.data() + margin + (row * W + column) * 3;
    }
    bool changed(int column, int row) const {
        const std::uint8_t* p = pixel(column, row);
        return p[0] != background || p[1] != background || p[2] != background;
    }
    // The pixel shows palette entry p, its bytes written in reverse order.
    bool shows(int column, int row, int p) const {
        const std::uint8_t* px = pixel(column, row);
        return px[0] == p / 2 && px[1] == 255 - p && px[2] == p;
    }
    int changedCount() const {
        int count = 0;
        for (int row = 0; row < H; ++row) {
            for (int column = 0; column < W; ++column) {
                count += changed(column, row) ? 1 : 0;
            }
        }
        return count;
    }
    bool guardsIntact() const {
        return std::all_of(frame.begin(), frame.begin() + margin,
                           [](std::uint8_t b) { return b == canary; }) &&
               std::all_of(frame.end() - margin, frame.end(), [](std::uint8_t b) { return b == canary; });
    }
    void draw(const char* string, int x, int y) { text->drawText(pixels(), W, H, string, x, y); }

    VirtualTimeSource clock{1000};
    std::unique_ptr<TextMapper> text;
    std::vector<std::uint8_t> frame;
};

TEST_F(TextMapperDrawTest, MapsBytesToGlyphCodes) {
    struct Case {
        int byte, code;
    };
    const Case cases[] = {{' ', 32},   {'A', 65},   {'~', 126},  {127, 127},  {0xC4, 128}, {0xD6, 129},
                          {0xDC, 130}, {0xE4, 131}, {0xF6, 132}, {0xFC, 133}, {0xDF, 134}, {9, 127},
                          {1, 127},    {31, 127},   {0x80, 127}, {0xE9, 127}, {0xC5, 127}, {0xFF, 127}};
    for (const Case c : cases) {
        EXPECT_EQ(TextMapper::codeFor(static_cast<std::uint8_t>(c.byte)), c.code) << c.byte;
    }
}

TEST_F(TextMapperDrawTest, DrawsEachCharacterWithTheGlyphOfItsCode) {
    codeEveryCell();
    draw("\xE4\t\xE9"
         "A",
         0, 0);
    EXPECT_TRUE(shows(0, 0, 99 + 1)); // a umlaut: code 131, atlas index 99
    EXPECT_TRUE(shows(8, 12, 99 + 1));
    EXPECT_TRUE(shows(9, 0, 95 + 1));  // tab: code 127, atlas index 95
    EXPECT_TRUE(shows(18, 0, 95 + 1)); // e acute: code 127
    EXPECT_TRUE(shows(27, 0, 33 + 1)); // A: atlas index 33
    EXPECT_FALSE(changed(36, 0));
    EXPECT_FALSE(changed(0, 13));
}

TEST_F(TextMapperDrawTest, ABAtTenTenWritesOnlyItsRectangle) {
    // Every texel of A and B has its own index; one texel of A is transparent.
    fillCell('A' - 32, [](int t, int k) { return 1 + t * 9 + k; });
    fillCell('B' - 32, [](int t, int k) { return 118 + t * 9 + k; });
    text->font.pixels[(17 * 2 + 7 + 4) * text->font.width + 9 * 1 + 5] = key; // A, row 4, column 5
    draw("AB", 10, 10);
    for (int row = 0; row < H; ++row) {
        for (int column = 0; column < W; ++column) {
            const bool inside = column >= 10 && column <= 27 && row >= 10 && row <= 22;
            if (!inside) {
                ASSERT_FALSE(changed(column, row)) << column << "," << row;
                continue;
            }
            const int t = row - 10;
            const int k = (column - 10) % 9;
            if (column < 19 && t == 4 && k == 5) {
                EXPECT_FALSE(changed(column, row)); // transparent texel
            } else {
                const int p = column < 19 ? 1 + t * 9 + k : 118 + t * 9 + k;
                EXPECT_TRUE(shows(column, row, p)) << column << "," << row;
            }
        }
    }
    EXPECT_EQ(changedCount(), 2 * 9 * 13 - 1);
}

TEST_F(TextMapperDrawTest, TextPastTheBufferIsClipped) {
    codeEveryCell();
    const std::string longLine(511, 'M');
    struct Case {
        std::string text;
        int x, y;
        int expected; // pixels inside the buffer
    };
    const Case cases[] = {
        {"AB", 635, 10, 5 * 13},   // cut at the right edge
        {"AB", -5, 10, 13 * 13},   // the first glyph cut at the left edge
        {"AB", 10, 395, 18 * 5},   // cut at the bottom
        {"AB", 10, -6, 18 * 7},    // cut at the top
        {"AB", -20, -20, 0},       // wholly before the corner
        {"AB", 640, 0, 0},         // starts just past the right edge
        {"AB", 0, 400, 0},         // starts just below
        {"AB", INT_MAX - 3, 0, 0}, // no position overflows
        {"AB", INT_MIN, INT_MIN, 0},
        {"AB", INT_MIN + 3, 100, 0},
        {longLine, 0, 200, 640 * 13},     // 4599 pixels long
        {longLine, -4000, 200, 599 * 13}, // ends at column 598
        {"", 10, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text.size() << " chars at " << c.x << "," << c.y);
        std::memset(pixels(), background, W * H * 3);
        draw(c.text.c_str(), c.x, c.y);
        EXPECT_EQ(changedCount(), c.expected);
        EXPECT_TRUE(guardsIntact());
    }
}

TEST_F(TextMapperDrawTest, WithoutAFontNothingIsDrawn) {
    codeEveryCell();
    text->font.pixels.pop_back(); // texels missing
    draw("AB", 10, 10);
    EXPECT_EQ(changedCount(), 0);

    text.reset();
    text.reset(TextMapper::instance()); // never given a font
    draw("AB", 10, 10);
    text->drawText(nullptr, W, H, "AB", 10, 10);
    text->drawText(pixels(), W, H, nullptr, 10, 10);
    EXPECT_EQ(changedCount(), 0);
}

TEST_F(TextMapperDrawTest, TheRendererDrawsEveryLineRecord) {
    codeEveryCell();
    std::unique_ptr<SurfaceCache> cache(SurfaceCache::instance());
    std::unique_ptr<Renderer> renderer(Renderer::instance());
    ASSERT_EQ(renderer->getTextMapper(), text.get());
    text.release(); // the renderer owns it now
    std::vector<std::uint8_t> picture(W * H * 3);
    renderer->setViewport(W, H, picture.data(), 0); // draws no tiles: no projection
    Text lines;
    lines.add(10, "A");
    lines.add(22, "B");
    lines.clear();
    lines.add(34, "C"); // the first record again; the second stays and is drawn too
    renderer->drawTexts(lines);
    auto index = [&](int column, int row) {
        return picture[(static_cast<std::size_t>(row) * W + column) * 3 + 2]; // red: palette byte 0
    };
    EXPECT_EQ(index(10, 40), 'C' - 32 + 1);
    EXPECT_EQ(index(10, 22), 'B' - 32 + 1);
    EXPECT_EQ(index(10, 34), 'B' - 32 + 1); // glyphs are 13 rows high: the later record's last row wins
    EXPECT_EQ(index(10, 10), 128);          // the first line's earlier text is not drawn
    renderer.reset();
    EXPECT_FALSE(TextMapper::exists());
}

} // namespace
} // namespace quarnel
