/*
 * Checks a 256-entry curve that maps colour bytes and is moved by stepping up or down. At step 0
 * it changes nothing and apply returns the very pointer it was given; at the lowest step apply
 * returns a mapped copy instead.
 */
#include "raster/BrightnessFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quarnel {
namespace {

TEST(BrightnessFilter, TheDefaultShowsTheFrameItself) {
    BrightnessFilter filter;
    EXPECT_EQ(filter.getStep(), 0);
    for (int c = 0; c < 256; ++c) {
        ASSERT_EQ(filter.entry(c), c) << c;
    }
    const std::vector<std::uint8_t> frame = {0, 17, 128, 255};
    EXPECT_EQ(filter.apply(frame.data(), frame.size()), frame.data());
}

TEST(BrightnessFilter, StepsBrightenAndDarkenWithinTheRangeAndNeverWrap) {
    BrightnessFilter filter;
    int previous = filter.entry(128);
    for (int i = 1; i <= 7; ++i) {
        filter.stepUp();
        EXPECT_EQ(filter.getStep(), std::min(i, BrightnessFilter::maxStep));
        EXPECT_GE(filter.entry(128), previous);
        previous = filter.entry(128);
    }
    // 255 * sqrt(128 / 255) is 180.67, which rounds to 181.
    EXPECT_EQ(filter.entry(128), 181); // the exponent 0.5: the square root
    EXPECT_EQ(filter.entry(0), 0);
    EXPECT_EQ(filter.entry(255), 255);
    // Five steps down from the top land exactly on 0, so the presses beyond the limit were not
    // stored up; an unlimited count of 7 would leave 2.
    for (int i = 0; i < 5; ++i) {
        filter.stepDown();
    }
    EXPECT_EQ(filter.getStep(), 0);
    EXPECT_EQ(filter.entry(128), 128);
    for (int i = 1; i <= 7; ++i) {
        filter.stepDown();
        EXPECT_EQ(filter.getStep(), std::max(-i, BrightnessFilter::minStep));
    }
    EXPECT_LT(filter.entry(128), 128);
    EXPECT_EQ(filter.entry(0), 0);
    EXPECT_EQ(filter.entry(255), 255);

    // A copy through the curve; the frame stays as it was.
    const std::vector<std::uint8_t> frame = {0, 64, 128, 255};
    const std::uint8_t* shown = filter.apply(frame.data(), frame.size());
    ASSERT_NE(shown, frame.data());
    for (std::size_t i = 0; i < frame.size(); ++i) {
        EXPECT_EQ(shown[i], filter.entry(frame[i])) << i;
    }
    EXPECT_EQ(frame[2], 128);
}

} // namespace
} // namespace quarnel
