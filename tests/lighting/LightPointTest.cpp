#include "lighting/LightPoint.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quarnel {
namespace {

TEST(LightPoint, AttenuationFollowsTheQuadraticTerms) {
    struct Case {
        float constant, linear, quadratic, distance, expected;
    };
    const Case cases[] = {
        {4.0f, 0.5f, 0.25f, 0.0f, 0.25f},       // 1 / constant at the light itself
        {2.0f, 0.25f, 0.5f, 2.0f, 1.0f / 4.5f}, // (0.5 * 2 + 0.25) * 2 + 2 = 4.5
        {1.0f, 0.0f, 0.0f, 1000.0f, 1.0f},      // constant only: no fading
        {0.0f, 0.0f, 1.0f, 4.0f, 1.0f / 16.0f}, // inverse square
    };
    for (const Case& c : cases) {
        LightPoint light(Vec(), false, c.constant, c.linear, c.quadratic);
        EXPECT_FLOAT_EQ(light.attenuation(c.distance), c.expected) << c.distance;
    }
    // A constant term of 0 at distance 0 (a zone without point light after the bake) is infinite.
    LightPoint dark(Vec(), false, 0.0f, 1.0f, 1.0f);
    EXPECT_TRUE(std::isinf(dark.attenuation(0.0f)));
}

TEST(LightPoint, ShadowFlagIsAByte) {
    LightPoint casting(Vec(1, 2, 3), true, 1, 0, 0);
    EXPECT_EQ(casting.castsShadows, 1);
    EXPECT_EQ(casting.position.y, 2.0f);
    LightPoint plain(Vec(), false, 1, 0, 0);
    EXPECT_EQ(plain.castsShadows, 0);
}

} // namespace
} // namespace quarnel
