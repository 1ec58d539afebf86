/*
 * Pins the random generator to a known sequence and range, on which the particle tests' tabled
 * draws depend.
 */
#include "effects/Random.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

// The first step gives 214013 + 2531011 = 2745024, and shifted right by 16 that is 41.
TEST(Random, FirstDrawsFollowTheSequenceFromStateOne) {
    Random::reset();
    // s = s * 214013 + 2531011 mod 2^32 from s = 1, each result (s >> 16) & 32767.
    const std::int32_t expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (std::int32_t value : expected) {
        EXPECT_EQ(Random::rand(), value);
    }
}

TEST(Random, DrawsStayWithinFifteenBitsAndResetRestarts) {
    Random::reset();
    // Shows that the top one of the fifteen bits gets used.
    bool sawHighHalf = false;
    for (int i = 0; i < 100000; ++i) {
        const std::int32_t value = Random::rand();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
        sawHighHalf = sawHighHalf || value >= 16384;
    }
    EXPECT_TRUE(sawHighHalf);
    Random::reset();
    EXPECT_EQ(Random::rand(), 41);
}

} // namespace
} // namespace quarnel
