/*
 * Checks which fields a default-constructed Triangle starts with and which ones setup()
 * overwrites, so that code filling the other fields separately can rely on their surviving a later
 * setup().
 */
#include "geometry/Triangle.h"

#include "geometry/Vertex.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

TEST(TriangleTest, StartsWithoutColourKeyAtTheOrigin) {
    Triangle t;
    EXPECT_EQ(t.colorKey, -1);
    EXPECT_EQ(t.corners[0].x, 0.0f);
    EXPECT_EQ(t.corners[2].z, 0.0f);
}

TEST(TriangleTest, SetupTakesTheColourKeyAndThePositionsOnly) {
    for (int key : {7, 0, 255, -1}) {
        SCOPED_TRACE(key);
        Triangle t;
        t.texCoords[0].u = 12.0f;
        t.surfaceId = 4;
        // The earlier setup leaves key 3 and zero corners behind, so the checks below pass only if
        // the second call replaces them, even by key -1.
        t.setup(3, Vec(), Vec(), Vec());
        t.setup(key, Vertex(1, 2, 3, 0.5f, 0.5f), Vec(4, 5, 6), Vec(7, 8, 9));
        EXPECT_EQ(t.colorKey, key);
        EXPECT_EQ(t.corners[0].x, 1.0f);
        EXPECT_EQ(t.corners[0].z, 3.0f);
        EXPECT_EQ(t.corners[1].y, 5.0f);
        EXPECT_EQ(t.corners[2].z, 9.0f);
        // Texel coordinates and the surface handle belong to the tile hand-off.
        EXPECT_EQ(t.texCoords[0].u, 12.0f);
        EXPECT_EQ(t.surfaceId, 4);
    }
}

} // namespace
} // namespace quarnel
