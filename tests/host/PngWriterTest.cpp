/*
 * Checks the PNG writer by sending BGR pictures through it and decoding the files with the test
 * support's own reader. The picture helper feeds the tests: one compares size, format and pixels
 * after a round trip, one compares two files byte for byte, and one passes bad arguments and looks
 * at the error text. Each test writes into a temporary folder of its own.
 */
#include "host/PngWriter.h"

#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarnel {
namespace {

// A picture in which every pixel differs from its neighbours in every channel.
std::vector<std::uint8_t> pattern(int width, int height, int stride) {
    // Bytes past 3 * width in a row keep 0xEE: with width 5 and stride 16, that is one byte per
    // row.
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(stride) * height, 0xEE);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = bgr.data() + y * stride + 3 * x;
            p[0] = static_cast<std::uint8_t>(x * 7 + y);       // blue
            p[1] = static_cast<std::uint8_t>(x + y * 13);      // green
            // Values wrap modulo 256: x = 639, y = 399 gives -1581, stored as 211.
            p[2] = static_cast<std::uint8_t>(255 - x - 3 * y); // red
        }
    }
    return bgr;
}

TEST(PngWriter, WritesAnRgbPngThatReadsBackPixelForPixel) {
    struct Case {
        int width, height, stride;
    };
    // The frame buffer's own geometry, and a padded stride whose padding must not leak in.
    const Case cases[] = {{640, 400, 1920}, {5, 3, 16}, {1, 1, 3}};
    for (const Case& c : cases) {
        test::TempDir dir;
        const std::string path = dir.file("picture.png");
        const std::vector<std::uint8_t> bgr = pattern(c.width, c.height, c.stride);
        std::string error;
        ASSERT_TRUE(PngWriter::write(path, bgr.data(), c.width, c.height, c.stride, &error)) << error;
        test::Png png;
        ASSERT_TRUE(test::readPng(path, png, error)) << error;
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        EXPECT_EQ(png.bitDepth, 8);
        EXPECT_EQ(png.colorType, 2); // truecolour RGB, no alpha
        // Mismatches are counted and checked once, so a broken 640 x 400 picture gives one failure
        // message instead of up to 256000.
        int wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const std::uint8_t* p = bgr.data() + y * c.stride + 3 * x;
                // The source is blue, green, red, so the bytes are swapped before comparing with
                // the decoded RGB.
                const std::array<std::uint8_t, 3> rgb{p[2], p[1], p[0]};
                if (png.at(x, y) != rgb) {
                    ++wrong;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << c.width << " x " << c.height;
    }
}

TEST(PngWriter, TheSamePictureGivesTheSameBytes) {
    test::TempDir dir;
    const std::vector<std::uint8_t> bgr = pattern(64, 40, 192);
    std::string error;
    ASSERT_TRUE(PngWriter::write(dir.file("a.png"), bgr.data(), 64, 40, 192, &error)) << error;
    ASSERT_TRUE(PngWriter::write(dir.file("b.png"), bgr.data(), 64, 40, 192, &error)) << error;
    // The two paths differ, so nothing in the PNG may depend on the file's name.
    EXPECT_EQ(test::readFile(dir.file("a.png")), test::readFile(dir.file("b.png")));
}

TEST(PngWriter, FailuresSayWhy) {
    const std::vector<std::uint8_t> bgr = pattern(4, 4, 12);
    std::string error;
    EXPECT_FALSE(PngWriter::write("/nonexistent-folder/x.png", bgr.data(), 4, 4, 12, &error));
    EXPECT_NE(error.find("/nonexistent-folder/x.png"), std::string::npos) << error;
    // Without this the first failure's message would satisfy the non-empty check below.
    error.clear();
    test::TempDir dir;
    EXPECT_FALSE(PngWriter::write(dir.file("none.png"), nullptr, 4, 4, 12, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(
        PngWriter::write(dir.file("short.png"), bgr.data(), 4, 4, 11, &error)); // stride below 3 x width
}

} // namespace
} // namespace quarnel
