#include "geometry/Intersection.h"
#include "geometry/Polygon.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

// The unit quad in z = 0 with the plane a polygon computes from vertices 0, 2, 1: normal -z,
// so z > 0 is its behind side.
class QuadTest : public ::testing::Test {
protected:
    void SetUp() override {
        quad.vertexCount = 4;
        quad.vertices[0].set(0, 0, 0);
        quad.vertices[1].set(1, 0, 0);
        quad.vertices[2].set(1, 1, 0);
        quad.vertices[3].set(0, 1, 0);
        quad.vertices[4].assign(quad.vertices[0]);
        quad.fromPoints(quad.vertices[0], quad.vertices[2], quad.vertices[1]);
    }
    Polygon quad;
};

TEST_F(QuadTest, SegmentHitsOnlyFromTheBehindSide) {
    struct Case {
        const char* name;
        Vec p0, p1;
        bool hit;
    };
    const Case cases[] = {
        {"through the first triangle", {0.7f, 0.3f, 1}, {0.7f, 0.3f, -1}, true},
        {"through the second triangle", {0.3f, 0.7f, 1}, {0.3f, 0.7f, -1}, true},
        {"slanted", {0.2f, 0.1f, 2}, {1, 0.5f, -2}, true},
        {"reversed", {0.7f, 0.3f, -1}, {0.7f, 0.3f, 1}, false},
        {"reversed, second triangle", {0.3f, 0.7f, -1}, {0.3f, 0.7f, 1}, false},
        {"ends one unit before", {0.7f, 0.3f, 3}, {0.7f, 0.3f, 1}, false},
        {"ends on the quad", {0.7f, 0.3f, 2}, {0.7f, 0.3f, 0}, true},
        {"beside the quad", {1.5f, 0.5f, 1}, {1.5f, 0.5f, -1}, false},
        {"along the quad", {-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, false},
        // The quad lies half a unit behind the start, within the segment's length: still a hit.
        {"quad behind the start", {0.7f, 0.3f, -0.5f}, {0.7f, 0.3f, -2.5f}, true},
        {"quad far behind the start", {0.7f, 0.3f, -3}, {0.7f, 0.3f, -4}, false},
    };
    ASSERT_EQ(quad.classify(Vec(0.5f, 0.5f, 1)), PlaneSide::Behind);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(segmentHitsQuad(quad.vertices.data(), c.p0, c.p1), c.hit);
    }
}

TEST_F(QuadTest, ATriangleTileHasADegenerateSecondHalf) {
    quad.vertexCount = 3;
    quad.vertices[3].assign(quad.vertices[0]);
    EXPECT_TRUE(segmentHitsQuad(quad.vertices.data(), Vec(0.7f, 0.3f, 1), Vec(0.7f, 0.3f, -1)));
    EXPECT_FALSE(segmentHitsQuad(quad.vertices.data(), Vec(0.3f, 0.7f, 1), Vec(0.3f, 0.7f, -1)));
}

TEST(RayTriangle, GivesTheRayParameterAndLeavesItOnAMiss) {
    const Vec a(0, 0, 0), b(1, 0, 0), c(1, 1, 0);
    float t = 42.0f;
    ASSERT_TRUE(rayTriangle(Vec(0.7f, 0.3f, 5), Vec(0, 0, -2), a, b, c, t));
    EXPECT_EQ(t, 2.5f); // in units of the direction's length

    t = 42.0f;
    EXPECT_FALSE(rayTriangle(Vec(0.7f, 0.3f, 5), Vec(0, 0, 2), a, b, c, t)); // negative determinant
    EXPECT_EQ(t, 42.0f);
    EXPECT_FALSE(rayTriangle(Vec(0.7f, 0.3f, 5), Vec(1, 0, 0), a, b, c, t)); // parallel
    // Outside each of the three bounds (here u = x - y, v = y, det = 1).
    EXPECT_FALSE(rayTriangle(Vec(0.2f, 0.8f, 5), Vec(0, 0, -1), a, b, c, t));  // u < 0
    EXPECT_FALSE(rayTriangle(Vec(1.2f, 0.1f, 5), Vec(0, 0, -1), a, b, c, t));  // u > det
    EXPECT_FALSE(rayTriangle(Vec(0.5f, -0.2f, 5), Vec(0, 0, -1), a, b, c, t)); // v < 0
    EXPECT_FALSE(rayTriangle(Vec(1.1f, 0.5f, 5), Vec(0, 0, -1), a, b, c, t));  // u + v > det
    EXPECT_EQ(t, 42.0f);
}

TEST(RayTriangle, DeterminantBelowTheToleranceMisses) {
    // A tiny triangle: det = 0.00005 for a unit ray, inside the +-0.0001 band.
    const Vec a(0, 0, 0), b(0.005f, 0, 0), c(0.005f, 0.01f, 0);
    float t = 1.0f;
    EXPECT_FALSE(rayTriangle(Vec(0.004f, 0.001f, 1), Vec(0, 0, -1), a, b, c, t));
    // Ten times larger it is hit.
    const Vec b10(0.05f, 0, 0), c10(0.05f, 0.1f, 0);
    EXPECT_TRUE(rayTriangle(Vec(0.04f, 0.01f, 1), Vec(0, 0, -1), a, b10, c10, t));
}

} // namespace
} // namespace quarnel
