/*
 * Checks how the text mapper loads its font, one texture record, and when it refuses to draw with
 * it. loadFont reads the record through the texture reader and then compares its size with the
 * glyph atlas; hasFont tells whether both steps succeeded. The mapper is a singleton that the
 * fixture deletes after each test, so a loaded font does not carry over.
 */
#include "raster/TextMapper.h"

#include "base/Clock.h"
#include "base/VirtualTimeSource.h"
#include "support/LevelBytes.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarnel {
namespace {

using test::LevelBytes;
using test::LogCapture;

// A font texture record: size, colour key, red, green and blue planes, texels.
LevelBytes fontRecord(std::int32_t width, std::int32_t height, std::int32_t colorKey) {
    LevelBytes bytes;
    bytes.ints({width, height, colorKey}).fill(256, 200).fill(256, 100).fill(256, 50);
    return bytes.fill(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 3);
}

class TextMapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setSource(&clock);
        text = TextMapper::instance();
    }
    void TearDown() override {
        delete text;
        Clock::setSource(nullptr);
    }

    VirtualTimeSource clock{1000};
    TextMapper* text = nullptr;
};

TEST_F(TextMapperTest, LoadsTheFontAsOneTextureRecord) {
    EXPECT_FALSE(text->hasFont()); // nothing to draw with before the font is read
    EXPECT_EQ(text->glyphWidth, 9);
    EXPECT_EQ(text->glyphHeight, 13);
    LogCapture log;
    const LevelBytes bytes = fontRecord(144, 122, 0);
    auto in = bytes.stream();
    text->loadFont(*in);
    EXPECT_EQ(in->position(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(text->hasFont());
    EXPECT_EQ(text->font.width, 144);
    EXPECT_EQ(text->font.height, 122);
    EXPECT_EQ(text->font.colorKey, 0);
    EXPECT_EQ(text->font.palette[0], 50); // entries are blue, green, red
    EXPECT_EQ(text->font.palette[2], 200);
    EXPECT_EQ(TextMapper::instance(), text);
}

TEST_F(TextMapperTest, AFontThatCannotHoldEveryGlyphIsNotUsed) {
    struct Case {
        std::int32_t width, height;
    };
    // The first two sizes miss the atlas by a single column or row, so each dimension is tested
    // alone; the third is short in both.
    for (const Case c : {Case{143, 122}, Case{144, 121}, Case{16, 16}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // Each pass needs a new mapper, so that its result comes from this font alone. TearDown
        // deletes the last one.
        delete text;
        text = TextMapper::instance();
        LogCapture log;
        const LevelBytes bytes = fontRecord(c.width, c.height, -1);
        auto in = bytes.stream();
        text->loadFont(*in);
        EXPECT_FALSE(text->hasFont());
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        // The offset is the record's full length, because the size is judged only after the texels
        // have been read.
        EXPECT_EQ(log.lines(), (std::vector<std::string>{
                                   "ERROR: TextMapper::loadFont: font " + size +
                                   " is smaller than the 144x122 glyph atlas; no text is drawn (offset " +
                                   std::to_string(bytes.size()) + ")"}));
    }
}

TEST_F(TextMapperTest, ATruncatedFontLogsTheTextureReadersLine) {
    LogCapture log;
    LevelBytes bytes = fontRecord(144, 122, 0);
    // Leaves 6 bytes: the 4 of the width and 2 of the height.
    bytes.cut(bytes.size() - 6); // ends inside the height
    auto in = bytes.stream();
    text->loadFont(*in);
    EXPECT_FALSE(text->hasFont());
    // This must be the only line: after a failed read no complaint about the atlas size follows.
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"ERROR: Texture::load - std::ios_base::failure Exception"}));
}

} // namespace
} // namespace quarnel
