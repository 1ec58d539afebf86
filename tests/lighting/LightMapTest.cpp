/*
 * Checks a light map's flat byte array: cells start at zero and lie row after row, writes outside
 * the bounds change nothing, and a zero or negative side gives an empty array.
 */
#include "lighting/LightMap.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quarnel {
namespace {

TEST(LightMap, BytesLieRowAfterRow) {
    LightMap map(4, 3);
    EXPECT_EQ(map.width, 4);
    EXPECT_EQ(map.height, 3);
    EXPECT_EQ(map.size, 12);
    ASSERT_EQ(map.data.size(), 12u);
    for (std::uint8_t byte : map.data) {
        EXPECT_EQ(byte, 0);
    }
    map.set(3, 1, 200);
    map.set(0, 2, 7);
    map.set(1, 0, 9);
    EXPECT_EQ(map.data[7], 200); // y * width + x
    EXPECT_EQ(map.data[8], 7);
    EXPECT_EQ(map.data[1], 9);
    EXPECT_EQ(map.data[4], 0);
}

TEST(LightMap, WritesOutsideTheMapAreIgnored) {
    LightMap map(2, 2);
    // By y * width + x, the point (2, 0) gives index 2, which is cell (0, 1). So each coordinate
    // has to be tested, not just the index.
    const int outside[][2] = {{2, 0}, {0, 2}, {-1, 0}, {0, -1}, {5, 5}, {-2147483647, 1}};
    for (const auto& p : outside) {
        map.set(p[0], p[1], 99);
    }
    for (std::uint8_t byte : map.data) {
        EXPECT_EQ(byte, 0);
    }
}

TEST(LightMap, NegativeOrZeroSizesMakeAnEmptyMap) {
    const int sizes[][2] = {{0, 16}, {16, 0}, {-4, 8}, {8, -4}};
    for (const auto& s : sizes) {
        LightMap map(s[0], s[1]);
        EXPECT_EQ(map.size, 0) << s[0] << "x" << s[1];
        EXPECT_TRUE(map.data.empty());
        map.set(0, 0, 1); // nothing to write into
        EXPECT_TRUE(map.data.empty());
    }
}

} // namespace
} // namespace quarnel
