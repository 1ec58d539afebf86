/*
 * Loads textures from byte records built in memory and rotates their texels under a virtual clock.
 * Each load test takes one path: LevelBytes builds the record, a DataInputStream reads it, and the
 * texture's fields, the log and the stream position are compared with what the record implies.
 * Shift tests fill a texture with known rows, advance the clock past the trigger's interval and
 * compare rows. The fixture installs its own time source before each test, so time moves only when
 * a test advances it.
 */
#include "lighting/Texture.h"

#include "base/Clock.h"
#include "base/VirtualTimeSource.h"
#include "io/DataInputStream.h"
#include "support/LevelBytes.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace quarnel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::LevelBytes;

// Expected as the second error, after the size message, when the stream runs out before the record
// ends.
const std::string streamFailure = "ERROR: Texture::load - std::ios_base::failure Exception";

class TextureTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setSource(&clock); }
    // The time source is a member of the fixture, so the global clock lets go of it here;
    // otherwise it would keep pointing at a destroyed object.
    void TearDown() override { Clock::setSource(nullptr); }

    // A 32-wide texture whose rows are given; the shift trigger starts at the current tick.
    static void fill(Texture& texture, const std::vector<Bytes>& rows) {
        texture.create(32, Image::Indexed8, static_cast<int>(rows.size()));
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // Row r starts at r * 32, so row 2 fills texels 64 to 95. A row longer than 32 bytes
            // would spill into the next one, or past the end for the last.
            std::copy(rows[r].begin(), rows[r].end(), texture.pixels.begin() + static_cast<long>(r * 32));
        }
    }
    // Counting up makes neighbouring texels differ, so a rotation by one shows. Rows from 0, 100
    // and 200 share no value, so a moved row can be told from a rotated one.
    static Bytes row(std::uint8_t first) {
        Bytes bytes(32);
        std::iota(bytes.begin(), bytes.end(), first);
        return bytes;
    }
    static Bytes rowOf(const Texture& texture, int r) {
        return Bytes(texture.pixels.begin() + r * 32, texture.pixels.begin() + (r + 1) * 32);
    }

    VirtualTimeSource clock{1000};
    test::LogCapture log;
};

TEST_F(TextureTest, LoadReadsTheRecordAndStoresPaletteEntriesBlueGreenRed) {
    LevelBytes level;
    // The record starts with width, height and colour key; three palette planes of 256 bytes and
    // then the texels follow.
    level.i32(64).i32(2).i32(13);
    Bytes red(256), green(256), blue(256);
    // Each plane has its own pattern so that swapped channels are noticed: entry 1 is red 1, green
    // 254, blue 91, and must be stored as 91, 254, 1.
    for (int i = 0; i < 256; ++i) {
        red[i] = static_cast<std::uint8_t>(i);
        green[i] = static_cast<std::uint8_t>(255 - i);
        blue[i] = static_cast<std::uint8_t>(i ^ 0x5A);
    }
    level.raw(red).raw(green).raw(blue);
    Bytes texels(128);
    std::iota(texels.begin(), texels.end(), 0);
    level.raw(texels).i32(77);

    DataInputStream in(level.bytes.data(), level.size());
    Texture texture;
    texture.load(in);
    EXPECT_EQ(texture.format, Image::Indexed8);
    EXPECT_EQ(texture.getWidth(), 64);
    EXPECT_EQ(texture.getHeight(), 2);
    // The shift is the power of two that gives the width: 1 << 6 is 64.
    EXPECT_EQ(texture.widthShift, 6);
    EXPECT_EQ(texture.getColorKey(), 13);
    for (int i : {0, 1, 100, 255}) {
        EXPECT_EQ(texture.palette[3 * i], blue[i]) << i;
        EXPECT_EQ(texture.palette[3 * i + 1], green[i]) << i;
        EXPECT_EQ(texture.palette[3 * i + 2], red[i]) << i;
    }
    EXPECT_EQ(texture.pixels, texels);
    EXPECT_EQ(in.readInt(), 77); // the record was consumed exactly
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(TextureTest, AllRedPlaneGivesRedInTheLastByteOfEachEntry) {
    LevelBytes level;
    // The arguments of fill are count and value: 256 bytes of 255 are the red plane, 512 zeros the
    // green and blue ones, and the last 32 zeros the texels of the single row.
    level.i32(32).i32(1).i32(-1).fill(256, 255).fill(512, 0).fill(32, 0);
    DataInputStream in(level.bytes.data(), level.size());
    Texture texture;
    texture.load(in);
    EXPECT_EQ(texture.getColorKey(), -1);
    EXPECT_EQ((Bytes(texture.palette.begin(), texture.palette.begin() + 6)), (Bytes{0, 0, 255, 0, 0, 255}));
}

TEST_F(TextureTest, AnyPositiveWidthLoadsForTheFontButIsNotDrawable) {
    LevelBytes level;
    level.texture(144, 3, 0, Bytes(432, 9));
    DataInputStream in(level.bytes.data(), level.size());
    Texture texture;
    texture.load(in);
    EXPECT_EQ(texture.getWidth(), 144);
    EXPECT_EQ(texture.pixels.size(), 432u);
    // 144 lies between 128 and 256, so no shift describes it and the field stays 0.
    EXPECT_EQ(texture.widthShift, 0);
    EXPECT_FALSE(texture.isDrawable());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(TextureTest, BadSizesAreLoggedAndMendedToWhatTheStreamHolds) {
    struct Case {
        const char* name;
        LevelBytes level;
        std::vector<std::string> errors;
        // The size expected after loading, not the one in the record.
        int width;
        int height;
    };
    const std::string prefix = "ERROR: Texture::load: texture size ";
    // Offset 8 is the position just after width and height, two four-byte integers. At 32 texels a
    // row, 112 bytes hold 3 whole rows. The 300 palette bytes fall short of the 768 a palette
    // takes, so 0 remain for texels.
    Case cases[] = {
        {"zero width",
         LevelBytes().texture(0, 5, 1, {}).i32(77),
         {prefix + "0 x 5 is not positive; the texture gets no texels (offset 8)"},
         0,
         0},
        {"negative width",
         LevelBytes().texture(-3, 4, 1, {}).i32(77),
         {prefix + "-3 x 4 is not positive; the texture gets no texels (offset 8)"},
         0,
         0},
        {"negative height",
         LevelBytes().texture(64, -1, 1, {}).i32(77),
         {prefix + "64 x -1 is not positive; the texture gets no texels (offset 8)"},
         0,
         0},
        {"pixel count overflows",
         LevelBytes().texture(0x7FFFFFFF, 0x7FFFFFFF, 1, Bytes(100, 1)),
         {prefix + "2147483647 x 2147483647 overflows the pixel count; keeping the 0 whole rows present "
                   "(offset 8)",
          streamFailure},
         0,
         0},
        {"more texels than the file holds",
         LevelBytes().texture(32, 1000, 1, Bytes(112, 4)),
         {prefix + "32 x 1000 needs 32000 texel bytes but only 112 remain; keeping the 3 whole rows present "
                   "(offset 8)",
          streamFailure},
         32,
         3},
        {"file ends in the palette",
         LevelBytes().i32(32).i32(2).i32(1).fill(300, 0),
         {prefix +
              "32 x 2 needs 64 texel bytes but only 0 remain; keeping the 0 whole rows present (offset 8)",
          streamFailure},
         0,
         0},
    };
    for (Case& c : cases) {
        // The log belongs to the fixture and would otherwise still hold the previous case's
        // errors.
        log.clear();
        DataInputStream in(c.level.bytes.data(), c.level.size());
        Texture texture;
        texture.load(in);
        EXPECT_EQ(log.errors(), c.errors) << c.name;
        EXPECT_EQ(texture.getWidth(), c.width) << c.name;
        EXPECT_EQ(texture.getHeight(), c.height) << c.name;
        EXPECT_EQ(texture.pixels.size(), static_cast<std::size_t>(c.width * c.height)) << c.name;
        // One error means that only the size was bad and the trailing 77 is still there to read;
        // two mean that the stream ran dry.
        if (c.errors.size() == 1) {
            EXPECT_EQ(in.readInt(), 77) << c.name; // colour key and palette consumed, nothing more
        } else {
            // Bytes that make no whole row are consumed too, such as the 16 left over when 96 of
            // 112 are kept.
            EXPECT_EQ(in.remaining(), 0) << c.name;
        }
    }
}

TEST_F(TextureTest, TruncatedTexelsKeepTheWholeRowsRead) {
    Bytes texels(112);
    std::iota(texels.begin(), texels.end(), 0);
    LevelBytes level;
    level.texture(32, 1000, 1, texels);
    DataInputStream in(level.bytes.data(), level.size());
    Texture texture;
    texture.load(in);
    EXPECT_EQ(texture.pixels, Bytes(texels.begin(), texels.begin() + 96));
    EXPECT_TRUE(texture.isDrawable()); // 32 x 3, consistent
}

TEST_F(TextureTest, ShiftMovesEveryRowOneTexelInItsDirection) {
    auto rotatedLeft = [](Bytes r) {
        std::rotate(r.begin(), r.begin() + 1, r.end());
        return r;
    };
    // The same rotation run over reverse iterators moves each texel one place towards the end and
    // brings the last one to the front.
    auto rotatedRight = [](Bytes r) {
        std::rotate(r.rbegin(), r.rbegin() + 1, r.rend());
        return r;
    };
    const Bytes a = row(0), b = row(100), c = row(200);
    struct Case {
        int mode;
        std::vector<Bytes> after;
    };
    // Modes 3 and 4 both move rows up by one, the top row wrapping to the bottom. Modes 0 and 5
    // lie outside the range and must change nothing.
    const Case cases[] = {
        {Texture::ShiftLeft, {rotatedLeft(a), rotatedLeft(b), rotatedLeft(c)}},
        {Texture::ShiftRight, {rotatedRight(a), rotatedRight(b), rotatedRight(c)}},
        {3, {b, c, a}},
        {4, {b, c, a}},
        {0, {a, b, c}},
        {5, {a, b, c}},
    };
    for (const Case& test : cases) {
        Texture texture;
        fill(texture, {a, b, c});
        // The trigger needs more than 10 ms, so 11 is the smallest whole step that lets the shift
        // happen.
        clock.advanceMs(11);
        texture.shift(test.mode);
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(rowOf(texture, r), test.after[r]) << "mode " << test.mode << " row " << r;
        }
    }
    // The helpers are checked against literal rows, so that a mistake in them cannot pass for a
    // correct shift.
    EXPECT_EQ(rotatedLeft({1, 2, 3, 4}), (Bytes{2, 3, 4, 1}));
    EXPECT_EQ(rotatedRight({1, 2, 3, 4}), (Bytes{4, 1, 2, 3}));
}

TEST_F(TextureTest, ShiftsOncePerTriggerFiring) {
    Texture texture;
    // With texels 0 to 31 in one row, texel 0 reads as the number of left shifts done so far.
    fill(texture, {row(0)});
    clock.advanceMs(10); // not more than 10 ms since construction
    texture.shift(Texture::ShiftLeft);
    EXPECT_EQ(texture.pixels[0], 0);
    clock.advanceMs(1);
    texture.shift(Texture::ShiftLeft); // e.g. two tiles showing it in one frame
    // The first call used up the firing, so this one at the same tick must do nothing; a second
    // shift would make texel 0 read 2.
    texture.shift(Texture::ShiftLeft);
    EXPECT_EQ(texture.pixels[0], 1);
    clock.advanceMs(11);
    texture.shift(Texture::ShiftLeft);
    EXPECT_EQ(texture.pixels[0], 2);
}

TEST_F(TextureTest, ShiftLeavesTexturesThatAreNotDrawableAlone) {
    struct Case {
        int width;
        int height;
    };
    // 1024 is wider than the row buffer of the upward shift; 0 x 0 has no texels at all.
    const Case cases[] = {{1024, 3}, {100, 3}, {0, 0}};
    for (const Case& c : cases) {
        Texture texture;
        texture.create(c.width, Image::Indexed8, c.height);
        std::iota(texture.pixels.begin(), texture.pixels.end(), 0);
        const Bytes before = texture.pixels;
        clock.advanceMs(11);
        for (int mode = 1; mode <= 4; ++mode) {
            texture.shift(mode);
        }
        EXPECT_EQ(texture.pixels, before) << c.width;
    }
}

} // namespace
} // namespace quarnel
