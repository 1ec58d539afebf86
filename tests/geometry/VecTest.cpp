/*
 * Pins down the vector arithmetic: angles, normalising, products, rotations and the position and
 * texture parts of Vertex. Many checks compare floats exactly, so they fix the constants and the
 * order of operations as well as the mathematical result. Rewriting a formula into an equivalent
 * one can therefore fail here.
 */
#include "geometry/Vec.h"
#include "geometry/Vertex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quarnel {
namespace {

// Compares exactly, without tolerance. Since -0.0f == 0.0f, a zero of either sign passes; tests
// that care about the sign ask std::signbit.
void expectVec(const Vec& v, float x, float y, float z) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

TEST(Vec, DegToRadUsesTheEngineFactorNotPi) {
    EXPECT_EQ(degToRad(180.0f), 3.141592f);
    // 3.141592 lies about 6.5e-7 below pi, more than the float spacing of 2.4e-7 there, so the two
    // stay distinct.
    EXPECT_NE(degToRad(180.0f), static_cast<float>(M_PI));
    EXPECT_EQ(degToRad(90.0f), 90.0f * 0.017453289f);
    EXPECT_EQ(degToRad(-45.0f), -degToRad(45.0f));
}

TEST(Vec, HeadingAngleCoversAxesAndQuadrantsWithTheGivenConstants) {
    struct Case {
        Vec direction;
        float heading;
    };
    // Heading 0 is +z and grows towards -x. The diagonals show the sum: (-1, 0, 1) gives atan(-1)
    // + 1.570796 = 0.785398, and (2, 0, 2) gives atan(1) + 4.712388 = 5.497786.
    const Case cases[] = {
        {{0, 0, 1}, 0.0f},
        {{0, 0, 0}, 0.0f},
        {{0, 5, -1}, 3.141592f}, // y is ignored
        {{-1, 0, 0}, 1.570796f},
        {{0, 0, -1}, 3.141592f},
        {{1, 0, 0}, 4.712388f},
        {{-1, 0, 1}, static_cast<float>(std::atan(static_cast<double>(1.0f / -1.0f))) + 1.570796f},
        {{2, 0, 2}, static_cast<float>(std::atan(1.0)) + 4.712388f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.direction.x) + "," + std::to_string(c.direction.z));
        EXPECT_EQ(c.direction.headingAngle(), c.heading);
    }
    // The constants are the decimal literals, not the floats nearest to pi/2 and 3pi/2.
    EXPECT_NE(Vec(1, 0, 0).headingAngle(), static_cast<float>(3.0 * M_PI / 2.0));
    EXPECT_NE(Vec(-1, 0, 0).headingAngle(), static_cast<float>(M_PI / 2.0));
    EXPECT_NEAR(Vec(-1, 0, 1).headingAngle(), 0.785398f, 1e-6f);
    EXPECT_EQ(Vec(-1, 0, 1).headingAngle(), 0.785397828f);
}

TEST(Vec, HeadingAngleFollowsAtan2IntoZeroToTwoPi) {
    const float step = degToRad(30.0f);
    for (int i = 0; i < 12; ++i) {
        float a = static_cast<float>(i) * step + 0.1f;
        // Builds the direction whose heading is a. The added 0.1 keeps all twelve angles off the
        // axes, and the largest, about 336 degrees, stays below a full turn.
        Vec v(-std::sin(a), 0.0f, std::cos(a));
        EXPECT_NEAR(v.headingAngle(), a, 1e-5f) << "angle " << a;
    }
}

TEST(Vec, PitchAngleIsAsinMovedIntoZeroToTwoPi) {
    EXPECT_EQ(Vec(0, 1, 0).pitchAngle(), 1.5707964f);
    EXPECT_EQ(Vec(0, -1, 0).pitchAngle(), 4.7123876f);
    EXPECT_EQ(Vec(0, 0, 1).pitchAngle(), 0.0f);
    // A negative angle is moved up by one turn: -0.523599 + 6.283184 = 5.759585.
    EXPECT_EQ(Vec(0, -0.5f, 0).pitchAngle(), static_cast<float>(std::asin(-0.5)) + 6.283184f);
    // Only y counts: the large x and z change nothing.
    EXPECT_EQ(Vec(7, 0.5f, -3).pitchAngle(), static_cast<float>(std::asin(0.5)));
}

TEST(Vec, NormalizeScalesToUnitAndLeavesZeroAlone) {
    Vec zero;
    zero.normalize();
    expectVec(zero, 0, 0, 0);
    EXPECT_FALSE(std::signbit(zero.x));

    Vec v(3, 0, 4);
    v.normalize();
    // The expected value multiplies by the reciprocal of the length; dividing 3 by 5 directly may
    // round differently in the last bit.
    EXPECT_EQ(v.x, 3.0f * (1.0f / 5.0f));
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 4.0f * (1.0f / 5.0f));
    EXPECT_NEAR(v.x, 0.6f, 1e-7f);
    EXPECT_NEAR(v.z, 0.8f, 1e-7f);
}

TEST(Vec, NegateFlipsSignBitsSoZeroBecomesMinusZero) {
    Vec v(0, 1, -2);
    v.negate();
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_TRUE(std::signbit(v.x));
    EXPECT_EQ(v.y, -1.0f);
    EXPECT_EQ(v.z, 2.0f);
}

TEST(Vec, DotSumsZThenYThenX) {
    // Summed x first this would cancel to 0; z first it keeps the 1.
    Vec v(1, -1e8f, 1e8f);
    // Floats near 1e8 are 8 apart, so 1 - 1e8 rounds back to -1e8 and the 1 would be lost.
    EXPECT_EQ(v.dot(Vec(1, 1, 1)), 1.0f);
    EXPECT_EQ(Vec(1, 2, 3).dot(Vec(4, -5, 6)), 12.0f);
}

TEST(Vec, DifferenceIsSecondMinusFirst) {
    Vec out(9, 9, 9);
    Vec::difference(Vec(1, 2, 3), Vec(10, 20, 30), out);
    expectVec(out, 9, 18, 27);
}

TEST(Vec, CrossFollowsTheRightHandRule) {
    Vec out;
    Vec::cross(Vec(1, 0, 0), Vec(0, 1, 0), out);
    expectVec(out, 0, 0, 1);
    Vec::cross(Vec(0, 1, 0), Vec(1, 0, 0), out);
    expectVec(out, 0, 0, -1);
    Vec::cross(Vec(1, 2, 3), Vec(4, 5, 6), out);
    expectVec(out, -3, 6, -3);
}

TEST(Vec, InPlaceArithmeticChains) {
    Vec v(1, 2, 3);
    // (1, 2, 3) becomes (2, 3, 4), then (4, 6, 8), then (0, 6, 8), whose length is 10.
    v.add(Vec(1, 1, 1)).scale(2.0f).subtract(Vec(4, 0, 0));
    expectVec(v, 0, 6, 8);
    EXPECT_EQ(v.length(), 10.0f);
    v.setZero();
    expectVec(v, 0, 0, 0);
}

TEST(Vec, RotationsTurnTheAxesAsDocumented) {
    Vec z(0, 0, 1);
    z.rotateY(1.570796f);
    EXPECT_NEAR(z.x, 1.0f, 1e-6f);
    EXPECT_EQ(z.y, 0.0f);
    EXPECT_NEAR(z.z, 0.0f, 1e-6f);

    Vec y(0, 1, 0);
    y.rotateX(1.570796f);
    EXPECT_EQ(y.x, 0.0f);
    EXPECT_NEAR(y.y, 0.0f, 1e-6f);
    EXPECT_NEAR(y.z, 1.0f, 1e-6f);

    // Both new components come from the old ones.
    Vec p(2, 3, 4);
    p.rotateY(3.141592f);
    EXPECT_NEAR(p.x, -2.0f, 1e-5f);
    EXPECT_EQ(p.y, 3.0f);
    EXPECT_NEAR(p.z, -4.0f, 1e-5f);
}

TEST(Vertex, SetAssignAndSetUV) {
    Vertex a;
    EXPECT_EQ(a.u, 0.0f);
    EXPECT_EQ(a.v, 0.0f);
    a.set(1, 2, 3, 0.25f, 0.75f);
    Vertex b;
    b.assign(a);
    expectVec(b, 1, 2, 3);
    EXPECT_EQ(b.u, 0.25f);
    EXPECT_EQ(b.v, 0.75f);

    // Assigning a plain position leaves the texture coordinates alone.
    b.assign(Vec(7, 8, 9));
    expectVec(b, 7, 8, 9);
    EXPECT_EQ(b.u, 0.25f);
    // Three arguments set the position alone; v must still be 0.75.
    b.set(7, 8, 10);
    EXPECT_EQ(b.z, 10.0f);
    EXPECT_EQ(b.v, 0.75f);
    b.setUV(1, 2);
    expectVec(b, 7, 8, 10);
    EXPECT_EQ(b.u, 1.0f);
    EXPECT_EQ(b.v, 2.0f);
}

} // namespace
} // namespace quarnel
