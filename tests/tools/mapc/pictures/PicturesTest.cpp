/*
 * Checks the picture code of the map compiler part by part, calling each directly on small
 * pictures instead of compiling a level. It covers the reduction to a palette, PNG files written
 * and read back, the font atlas, and the painters of textures and sprites. Pictures hold four
 * bytes a pixel, row by row with alpha last, while indexed ones hold one index a pixel and three
 * bytes a palette entry; the index sums in the tests rest on that layout. The tests share no
 * state, so they can run in any order.
 */
#include "mapc/pictures/FontRasteriser.h"
#include "mapc/pictures/PngFile.h"
#include "mapc/pictures/Quantiser.h"
#include "mapc/pictures/SpriteGenerators.h"
#include "mapc/pictures/TextureGenerators.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

namespace quarnel::mapc {
namespace {

// Paints an opaque picture with red rising to the right, green rising downwards and blue as their
// mean. Both sides must be at least 2, since the steps divide by width - 1 and height - 1. At
// width 128, column 1 gets red 255 / 127 = 2 and column 127 gets 255.
Picture gradient(int width, int height) {
    Picture picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = picture.at(x, y);
            p[0] = std::uint8_t(x * 255 / (width - 1));
            p[1] = std::uint8_t(y * 255 / (height - 1));
            p[2] = std::uint8_t((x * 255 / (width - 1) + y * 255 / (height - 1)) / 2);
            p[3] = 255;
        }
    }
    return picture;
}

// The colours repeat every 15 pixels, as 5 reds and 3 greens share no common factor, so 64 pixels
// show all 15 pairs. That fits a palette with room to spare, and each colour must come back
// unchanged. With no transparent pixel there is no colour key, hence -1.
TEST(Quantiser, KeepsAFewColoursExactly) {
    Picture picture(16, 4);
    for (int i = 0; i < 64; ++i) {
        std::uint8_t* p = &picture.rgba[std::size_t(i) * 4];
        p[0] = std::uint8_t(i % 5 * 60);
        p[1] = std::uint8_t(i % 3 * 100);
        p[2] = 17;
        p[3] = 255;
    }
    const Quantiser::Result result = Quantiser::quantise(picture, true);
    EXPECT_EQ(result.colorKey, -1);
    EXPECT_EQ(result.picture.used, 15);
    for (int i = 0; i < 64; ++i) {
        const std::uint8_t* entry =
            &result.picture.palette[std::size_t(result.picture.indices[std::size_t(i)]) * 3];
        EXPECT_EQ(entry[0], picture.rgba[std::size_t(i) * 4]);
        EXPECT_EQ(entry[1], picture.rgba[std::size_t(i) * 4 + 1]);
        EXPECT_EQ(entry[2], 17);
    }
}

TEST(Quantiser, ReducesManyColoursToAClosePalette) {
    const Picture picture = gradient(128, 128);
    const Quantiser::Result result = Quantiser::quantise(picture, true);
    EXPECT_EQ(result.picture.used, 256);
    // Sums the misses of red, green and blue over all pixels; dividing by three times the pixel
    // count gives the average per component.
    double error = 0.0;
    for (std::size_t i = 0; i < result.picture.indices.size(); ++i) {
        const std::uint8_t* entry = &result.picture.palette[std::size_t(result.picture.indices[i]) * 3];
        for (int c = 0; c < 3; ++c) {
            error += std::abs(int(entry[c]) - int(picture.rgba[i * 4 + std::size_t(c)]));
        }
    }
    // The average miss per component of a smooth 16384-colour picture stays small.
    EXPECT_LT(error / (3.0 * double(result.picture.indices.size())), 4.5);
    // The same picture must give the same indices again, so that repeated compiles agree.
    EXPECT_EQ(Quantiser::quantise(picture, true).picture.indices, result.picture.indices);
}

// One fully transparent row is enough to reserve index 0 as the key. Opaque pixels must keep off
// that index, even the black one at (0, 0), or they would vanish when drawn.
TEST(Quantiser, GivesTransparentPixelsTheColourKey) {
    Picture picture = gradient(32, 32);
    for (int x = 0; x < 32; ++x) {
        picture.at(x, 5)[3] = 0;
    }
    const Quantiser::Result result = Quantiser::quantise(picture, true);
    EXPECT_EQ(result.colorKey, 0);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            EXPECT_EQ(result.picture.indices[std::size_t(y * 32 + x)] == 0, y == 5);
        }
    }
}

// The palette values wrap round at 256 and the indices go up to 14 * 17 = 238, so a reader that
// shortened or reordered the palette would be caught.
TEST(PngFile, WritesAndReadsBackPalettePicturesAndRgbaExactly) {
    test::TempDir dir;
    IndexedPicture indexed;
    indexed.width = 5;
    indexed.height = 3;
    for (int i = 0; i < 768; ++i) {
        indexed.palette[std::size_t(i)] = std::uint8_t(i * 13);
    }
    for (int i = 0; i < 15; ++i) {
        indexed.indices.push_back(std::uint8_t(i * 17));
    }
    std::string error;
    ASSERT_TRUE(PngFile::writeIndexed(dir.file("i.png"), indexed, &error)) << error;
    PngFile::Contents contents;
    ASSERT_TRUE(PngFile::read(dir.file("i.png"), contents, &error)) << error;
    ASSERT_TRUE(contents.isIndexed);
    EXPECT_EQ(contents.indexed.used, 256);
    EXPECT_EQ(contents.indexed.palette, indexed.palette);
    EXPECT_EQ(contents.indexed.indices, indexed.indices);

    Picture rgba = gradient(7, 4);
    // One partly transparent pixel shows that alpha is kept as a value and not rounded to clear or
    // opaque.
    rgba.at(3, 2)[3] = 17;
    ASSERT_TRUE(PngFile::writeRgba(dir.file("c.png"), rgba, &error)) << error;
    // Reads into the same contents as before, so isIndexed must also be set back to false.
    ASSERT_TRUE(PngFile::read(dir.file("c.png"), contents, &error)) << error;
    ASSERT_FALSE(contents.isIndexed);
    EXPECT_EQ(contents.picture.rgba, rgba.rgba);
    EXPECT_FALSE(PngFile::read(dir.file("missing.png"), contents, &error));
}

// The size follows from the cells: 16 columns of 9 pixels make 144. Codes 32 to 134 fill 7 rows
// that start 17 apart from y = 7, so the last one starts at 109 and ends after 13 lines at 122.
TEST(FontRasteriser, FillsTheGlyphCellsOfTheAtlas) {
    TextureRecord font;
    std::string error;
    ASSERT_TRUE(FontRasteriser::rasterise(FontRasteriser::Options{}, font, &error)) << error;
    EXPECT_EQ(font.width, 144);
    EXPECT_EQ(font.height, 122);
    EXPECT_EQ(font.colorKey, 0);
    // Ink (1) and rim (2) only inside glyph cells; the rows between them stay transparent.
    auto ink = [&font](int code) {
        // Cells count from the space, code 32. For 'A', code 65, g is 33: row 2, column 1, with
        // its top left pixel at x = 9, y = 17 * 2 + 7 = 41.
        const int g = code - 32;
        int count = 0;
        for (int y = 0; y < 13; ++y) {
            for (int x = 0; x < 9; ++x) {
                count += font.pixels[std::size_t((17 * (g / 16) + 7 + y) * 144 + 9 * (g % 16) + x)] == 1;
            }
        }
        return count;
    };
    EXPECT_EQ(ink(' '), 0);
    for (int code : {int('A'), int('g'), int('0'), int('|'), 127, 128, 131, 134}) {
        EXPECT_GT(ink(code), 4) << code;
    }
    for (int y = 0; y < 122; ++y) {
        const int inGlyphRow = (y - 7) % 17;
        if (y < 7 || inGlyphRow >= 13) {
            for (int x = 0; x < 144; ++x) {
                EXPECT_EQ(font.pixels[std::size_t(y * 144 + x)], 0) << x << ", " << y;
            }
        }
    }
    // The text mapper writes palette entries red first: the glyph colour is stored reversed.
    FontRasteriser::Options yellow;
    yellow.colour = {255, 200, 0};
    ASSERT_TRUE(FontRasteriser::rasterise(yellow, font, &error));
    // Ink is palette entry 1, so its three bytes are 3 to 5.
    EXPECT_EQ(font.palette[3], 255); // read by the text mapper as the picture's red
    EXPECT_EQ(font.palette[5], 0);
}

// How much a picture jumps across its right and bottom edges, compared with the jump across its
// middle lines: a picture that tiles continues across its edge as it does across its middle
// (patterns whose period divides half the picture meet a joint at both).
double seamRatio(const Picture& picture) {
    double middle = 0.0, edge = 0.0;
    const int w = picture.width, h = picture.height;
    for (int c = 0; c < 3; ++c) {
        for (int y = 0; y < h; ++y) {
            edge += std::abs(int(picture.at(w - 1, y)[c]) - int(picture.at(0, y)[c]));
            middle += std::abs(int(picture.at(w / 2 - 1, y)[c]) - int(picture.at(w / 2, y)[c]));
        }
        for (int x = 0; x < w; ++x) {
            edge += std::abs(int(picture.at(x, h - 1)[c]) - int(picture.at(x, 0)[c]));
            middle += std::abs(int(picture.at(x, h / 2 - 1)[c]) - int(picture.at(x, h / 2)[c]));
        }
    }
    // The added term is 1 for each of the 3 * (w + h) differences summed, which keeps a flat
    // picture from dividing by zero and stops faint noise from giving a large ratio. With an
    // average jump of 8 at the edge and 1 in the middle the ratio is 8 / (1 + 1) = 4, over the
    // limit of 3 used below.
    return edge / (middle + 3.0 * (w + h));
}

TEST(TextureGenerators, EveryGeneratorPaintsAndRepeatsWithoutASeam) {
    for (const std::string& name : TextureGenerators::names()) {
        GeneratorParams params;
        Picture picture;
        std::string error;
        ASSERT_TRUE(TextureGenerators::generate({name, 128, 64, 0, 1, 5}, params, picture, &error)) << error;
        EXPECT_TRUE(params.problems().empty()) << name;
        std::set<std::uint32_t> colours;
        // Packs red, green and blue into one number and leaves alpha out, so the set counts
        // distinct colours.
        for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
            colours.insert(std::uint32_t(picture.rgba[i]) << 16 | std::uint32_t(picture.rgba[i + 1]) << 8 |
                           picture.rgba[i + 2]);
        }
        if (name != "solid") {
            EXPECT_GT(colours.size(), 8u) << name;
        }
        // Doors, windows, banners, grilles with their spikes and the sky are pictures, not patterns.
        if (name != "door" && name != "window" && name != "sky" && name != "fire" && name != "grille" &&
            name != "banner") {
            EXPECT_LT(seamRatio(picture), 3.0) << name;
        }
    }
    GeneratorParams params;
    Picture picture;
    std::string error;
    // An unknown generator name must fail, with an error that mentions a real one such as bricks.
    EXPECT_FALSE(TextureGenerators::generate({"plaster", 64, 64, 0, 1, 1}, params, picture, &error));
    EXPECT_NE(error.find("bricks"), std::string::npos);
}

// Two kinds of mistake are kept apart: a key no generator reads ends up in unused(), while a known
// key with a bad value becomes a problem. Neither makes generate return false, so a caller has to
// look at both lists.
TEST(TextureGenerators, UnknownParametersAreReported) {
    GeneratorParams params;
    params.setNumbers("brick", {32, 16}, {});
    params.setNumbers("brik", {32, 16}, {});
    params.setText("color", "red", {});
    Picture picture;
    std::string error;
    ASSERT_TRUE(TextureGenerators::generate({"bricks", 64, 64, 0, 1, 1}, params, picture, &error));
    EXPECT_EQ(params.unused(), std::vector<std::string>{"brik"});
    ASSERT_EQ(params.problems().size(), 1u);
    EXPECT_NE(params.problems()[0].message.find("'color' must be a colour"), std::string::npos);
}

TEST(TextureGenerators, TheSkyFacesMeetAtTheirEdges) {
    // Face 1 (z = 256) and face 4 (x = 256) share the edge x = z = 256: face 1's right column
    // and face 4's left column.
    Picture faces[6];
    for (int f = 0; f < 6; ++f) {
        GeneratorParams params;
        std::string error;
        ASSERT_TRUE(TextureGenerators::generate({"sky", 64, 64, f, 6, 3}, params, faces[f], &error));
    }
    double difference = 0.0;
    for (int y = 0; y < 64; ++y) {
        for (int c = 0; c < 3; ++c) {
            difference += std::abs(int(faces[1].at(63, y)[c]) - int(faces[4].at(0, y)[c]));
        }
    }
    // The columns are neighbours rather than the same pixels, so a small average difference is
    // allowed.
    EXPECT_LT(difference / (64 * 3), 6.0);
}

// Paints the second of four frames of each sprite. The corner must be fully clear, or the sprite's
// square outline would show, and more than 4 pixels must have alpha above 64, so an empty picture
// does not pass.
TEST(SpriteGenerators, SpritesFadeOutTowardsTheirEdges) {
    for (const std::string& name : SpriteGenerators::names()) {
        GeneratorParams params;
        Picture picture;
        std::string error;
        ASSERT_TRUE(SpriteGenerators::generate({name, 32, 32, 1, 4, 2}, params, picture, &error)) << error;
        EXPECT_EQ(picture.at(0, 0)[3], 0) << name;
        int opaque = 0;
        for (std::size_t i = 3; i < picture.rgba.size(); i += 4) {
            opaque += picture.rgba[i] > 64;
        }
        EXPECT_GT(opaque, 4) << name;
    }
}

} // namespace
} // namespace quarnel::mapc
