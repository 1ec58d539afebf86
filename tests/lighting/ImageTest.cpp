/*
 * Checks what Image::create leaves behind: the size, the storage for pixels and palette, and the
 * width shift that decides whether an image is drawable. Each case uses a new Image, so nothing
 * carries over. Refused sizes must leave the image as empty as a new one.
 */
#include "lighting/Image.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

TEST(Image, NewImageHasNoStorageAndNoColorKey) {
    const Image image;
    EXPECT_EQ(image.format, 0);
    EXPECT_EQ(image.getWidth(), 0);
    EXPECT_EQ(image.getColorKey(), -1);
    EXPECT_TRUE(image.pixels.empty());
    EXPECT_FALSE(image.isDrawable());
}

TEST(Image, WidthShiftOnlyForTheFiveAddressableWidths) {
    struct Case {
        int width;
        int height;
        int shift;
    };
    // The shift is the base-2 logarithm of the width, 6 for 64, and 0 for widths outside 32 to 512
    // or between powers of two. The height plays no part: 100 x 100 is created but not drawable.
    const Case cases[] = {{64, 32, 6}, {100, 100, 0}, {32, 1, 5}, {128, 2, 7}, {256, 2, 8},
                          {512, 2, 9}, {1024, 2, 0},  {16, 2, 0}, {33, 2, 0}};
    for (const Case& c : cases) {
        Image image;
        ASSERT_TRUE(image.create(c.width, Image::Indexed8, c.height));
        EXPECT_EQ(image.widthShift, c.shift) << c.width;
        EXPECT_EQ(image.isDrawable(), c.shift != 0) << c.width;
    }
}

TEST(Image, CreateAllocatesTheStorageOfItsFormat) {
    struct Case {
        int format;
        std::size_t pixelBytes;
        std::size_t paletteBytes;
    };
    const Case cases[] = {{Image::Indexed8, 64 * 3, 768},
                          {Image::Bgr24, 3 * 64 * 3, 0},
                          {Image::Bgr24Mask, 4 * 64 * 3, 0},
                          {Image::Argb32, 4 * 64 * 3, 0},
                          {7, 0, 0}};
    for (const Case& c : cases) {
        Image image;
        // The result is not checked, since format 7 is unknown: the image keeps format and height
        // but gets no storage.
        image.create(64, c.format, 3);
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.getHeight(), 3);
        EXPECT_EQ(image.pixels.size(), c.pixelBytes) << c.format;
        EXPECT_EQ(image.palette.size(), c.paletteBytes) << c.format;
    }
}

TEST(Image, CreateRefusesSizesItCannotHold) {
    struct Case {
        int width;
        int format;
        int height;
    };
    // 65536 * 65536 * 4 is 2^34, which wraps to 0 in 32 bits, so the size must be checked in a
    // wider type.
    const Case cases[] = {{-32, Image::Indexed8, 4},
                          {32, Image::Bgr24, -1},
                          {65536, Image::Argb32, 65536},
                          {0x7FFFFFFF, Image::Bgr24, 2}};
    for (const Case& c : cases) {
        Image image;
        EXPECT_FALSE(image.create(c.width, c.format, c.height)) << c.width << " x " << c.height;
        EXPECT_EQ(image.getWidth(), 0);
        EXPECT_EQ(image.getHeight(), 0);
        EXPECT_TRUE(image.pixels.empty());
        EXPECT_FALSE(image.isDrawable());
    }
}

} // namespace
} // namespace quarnel
