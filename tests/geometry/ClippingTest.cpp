#include "geometry/Clipping.h"
#include "geometry/Plane.h"
#include "geometry/Vertex.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace quarnel {
namespace {

Plane planeOf(Vec normal, float d) {
    Plane p;
    p.normal = normal;
    p.d = d;
    return p;
}

// A buffer whose slots past the polygon are filled with a marker, so overruns show.
template <std::size_t N> struct Buffer {
    std::array<Vertex, N> v;
    explicit Buffer(std::initializer_list<Vertex> polygon) {
        for (Vertex& slot : v) {
            slot.set(-999, -999, -999, -999, -999);
        }
        std::size_t i = 0;
        for (const Vertex& corner : polygon) {
            v[i++] = corner;
        }
    }
    bool untouchedFrom(std::size_t first) const {
        for (std::size_t i = first; i < N; ++i) {
            if (v[i].x != -999 || v[i].y != -999 || v[i].z != -999 || v[i].u != -999 || v[i].v != -999) {
                return false;
            }
        }
        return true;
    }
};

// The unit square in z = 0, corners 0..3, each with its own texture coordinates.
Buffer<10> unitSquare() {
    return Buffer<10>({{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {1, 1, 0, 1, 1}, {0, 1, 0, 0, 1}});
}

void expectPosition(const Vertex& v, float x, float y, float z) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

TEST(ClipPolygon, SquareThroughItsMiddleKeepsTwoCornersAndTwoCrossings) {
    Buffer<10> b = unitSquare();
    int k = clipPolygon(b.v.data(), 4, planeOf(Vec(1, 0, 0), -0.5f), 10);
    ASSERT_EQ(k, 4);
    expectPosition(b.v[0], 0, 0, 0);
    expectPosition(b.v[1], 0.5f, 0, 0);
    expectPosition(b.v[2], 0.5f, 1, 0);
    expectPosition(b.v[3], 0, 1, 0);
    expectPosition(b.v[4], 0, 0, 0); // closing copy
    EXPECT_TRUE(b.untouchedFrom(5));
}

TEST(ClipPolygon, ClippedVerticesKeepTheTextureCoordinatesOfTheirSlot) {
    Buffer<10> b = unitSquare();
    clipPolygon(b.v.data(), 4, planeOf(Vec(1, 0, 0), -0.5f), 10);
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b.v[i].u, uv[i][0]) << i;
        EXPECT_EQ(b.v[i].v, uv[i][1]) << i;
    }
    // The closing slot got its u, v with the copy of vertex 0 before the clip.
    EXPECT_EQ(b.v[4].u, 0.0f);
}

TEST(ClipPolygon, ATriangleCutAcrossGainsAVertex) {
    Buffer<10> b({{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {0, 2, 0, 0, 0}});
    int k = clipPolygon(b.v.data(), 3, planeOf(Vec(0, 1, 0), -1.0f), 10); // keeps y < 1
    ASSERT_EQ(k, 4);
    expectPosition(b.v[0], 0, 0, 0);
    expectPosition(b.v[1], 2, 0, 0);
    expectPosition(b.v[2], 1, 1, 0);
    expectPosition(b.v[3], 0, 1, 0);
    expectPosition(b.v[4], 0, 0, 0);
}

TEST(ClipPolygon, WhollyInFrontVanishesAndWhollyBehindStays) {
    struct Case {
        const char* name;
        Plane plane;
        int count;
    };
    const Case cases[] = {
        {"in front", planeOf(Vec(1, 0, 0), 1.0f), 0},
        {"behind", planeOf(Vec(1, 0, 0), -2.0f), 4},
        {"on the plane", planeOf(Vec(0, 0, 1), 0.0f), 0}, // vertices on the plane are dropped
        {"zero normal", Plane(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer<10> b = unitSquare();
        const Buffer<10> before = unitSquare();
        EXPECT_EQ(clipPolygon(b.v.data(), 4, c.plane, 10), c.count);
        for (int i = 0; i <= 4; ++i) {
            expectPosition(b.v[i], before.v[i % 4].x, before.v[i % 4].y, before.v[i % 4].z);
        }
        EXPECT_TRUE(b.untouchedFrom(5));
    }
}

TEST(ClipPolygon, EdgeTouchingThePlaneAtAVertexAddsTheTouchingPoint) {
    // Corners 1 and 2 lie on the plane x = 1: dropped as vertices, they come back as the crossings
    // at t = 1 of the edge into corner 1 and at t = 0 of the edge out of corner 2.
    Buffer<10> b = unitSquare();
    int k = clipPolygon(b.v.data(), 4, planeOf(Vec(1, 0, 0), -1.0f), 10);
    EXPECT_EQ(k, 4);
    expectPosition(b.v[0], 0, 0, 0);
    expectPosition(b.v[1], 1, 0, 0);
    expectPosition(b.v[2], 1, 1, 0);
    expectPosition(b.v[3], 0, 1, 0);
}

TEST(ClipPolygon, NeverWritesPastTheGivenCapacity) {
    // A triangle cut across needs 4 + 1 slots; with 4 it is cut to three points and closed.
    Buffer<8> b({{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {0, 2, 0, 0, 0}});
    int k = clipPolygon(b.v.data(), 3, planeOf(Vec(0, 1, 0), -1.0f), 4);
    ASSERT_EQ(k, 3);
    expectPosition(b.v[0], 0, 0, 0);
    expectPosition(b.v[1], 2, 0, 0);
    expectPosition(b.v[2], 1, 1, 0);
    expectPosition(b.v[3], 0, 0, 0);
    EXPECT_TRUE(b.untouchedFrom(4));
}

TEST(ClipPolygon, CountBeyondCapacityIsCutBeforeClosing) {
    Buffer<8> b({{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0.5f, 0, 0, 0}});
    // Five vertices claimed, room for 3 + 1: only vertices 0..2 are used, a triangle.
    int k = clipPolygon(b.v.data(), 5, planeOf(Vec(1, 0, 0), -2.0f), 4);
    EXPECT_EQ(k, 3);
    expectPosition(b.v[3], 0, 0, 0);
    EXPECT_EQ(b.v[4].y, 0.5f); // beyond the capacity: untouched
    EXPECT_TRUE(b.untouchedFrom(5));
}

TEST(ClipPolygon, MoreThanTenPointsAreDroppedNotWrittenPastTheScratch) {
    // A zigzag (not convex, so never a real tile) crossing the plane x = 0 on every edge: six
    // kept vertices and twelve crossings, eighteen points for a scratch of ten.
    Buffer<20> b({});
    for (int i = 0; i < 12; ++i) {
        b.v[i].set(i % 2 == 0 ? -1.0f : 1.0f, static_cast<float>(i), 0, 7, 7);
    }
    int k = clipPolygon(b.v.data(), 12, planeOf(Vec(1, 0, 0), 0.0f), 20);
    ASSERT_EQ(k, ClipScratchSize);
    expectPosition(b.v[0], -1, 0, 0);
    expectPosition(b.v[1], 0, 0.5f, 0);
    expectPosition(b.v[ClipScratchSize], -1, 0, 0);
    expectPosition(b.v[11], 1, 11, 0);
    expectPosition(b.v[12], -1, 0, 0); // the closing copy made before clipping
    EXPECT_TRUE(b.untouchedFrom(13));
}

TEST(ClipPolygon, EmptyOrNegativeCountsWriteNothing) {
    for (int count : {0, -1, -100}) {
        Buffer<6> b = Buffer<6>({{1, 2, 3, 4, 5}});
        EXPECT_EQ(clipPolygon(b.v.data(), count, planeOf(Vec(1, 0, 0), -2.0f), 6), 0);
        expectPosition(b.v[0], 1, 2, 3);
        EXPECT_TRUE(b.untouchedFrom(1));
    }
    Buffer<6> tiny = Buffer<6>({{1, 2, 3, 4, 5}});
    EXPECT_EQ(clipPolygon(tiny.v.data(), 1, planeOf(Vec(1, 0, 0), -2.0f), 1), 0);
    EXPECT_TRUE(tiny.untouchedFrom(1));
}

} // namespace
} // namespace quarnel
