/*
 * Checks one Tile through its life: loading a record, copying between stored and working vertices,
 * clipping, transforming and testing segments. Load fills the stored vertices, and the working
 * vertices start as their copy; transforms move the working set and the plane, and clipping cuts a
 * further copy begun by beginClip. Each polygon is closed by a copy of its first vertex at index
 * vertexCount or clipCount, so loops here often run to the count inclusive. Most tests start from
 * the unit square, whose plane has its behind side at z > 0.
 */
#include "world/Tile.h"

#include "geometry/Matrix.h"
#include "geometry/Plane.h"
#include "support/LevelBytes.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <ios>
#include <string>
#include <vector>

namespace quarnel {
namespace {

using test::LevelBytes;

// Compares exactly, without tolerance. A Vertex may be passed too, in which case u and v are
// ignored.
void expectSamePosition(const Vec& actual, const Vec& expected) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

void expectSameVertex(const Vertex& actual, const Vertex& expected) {
    expectSamePosition(actual, expected);
    EXPECT_EQ(actual.u, expected.u);
    EXPECT_EQ(actual.v, expected.v);
}

// A loaded unit square in z = 0 (normal (0, 0, -1), seen from z > 0).
void loadSquare(Tile& tile) {
    LevelBytes level;
    level.tileHeader(2, 0, 0, 0, 0, -1).unitSquare();
    tile.load(*level.stream());
}

// Takes the normal as it is, so callers pass one of unit length. A point p is behind when normal .
// p + d < 0: with normal (1, 0, 0) and d = -0.5 that is x < 0.5.
Plane planeOf(const Vec& normal, float d) {
    Plane plane;
    plane.normal = normal;
    plane.d = d;
    return plane;
}

TEST(Tile, LoadReadsTheRecordAndMakesTheWorkingCopy) {
    LevelBytes level;
    // Distinct header values reveal swapped fields. Only three vertices are in the record; the
    // fourth one checked below is made by load.
    level.tileHeader(3, 7, 4, 9, 2, -1)
        .vertexBlock({{0.1, 0.2, 0.3, 0.25, 0.75}, {10.1, 0.2, 0.3, 1, 0}, {10.1, 5.7, 0.3, 1, 1}});
    auto stream = level.stream();
    Tile tile;
    tile.load(*stream);

    EXPECT_EQ(stream->position(), static_cast<std::int64_t>(level.size()));
    EXPECT_EQ(static_cast<std::int32_t>(tile.kind), 3);
    EXPECT_EQ(tile.materialId, 7);
    EXPECT_EQ(tile.zoneId, 4);
    EXPECT_EQ(tile.targetZone, 9);
    EXPECT_EQ(tile.shiftMode, 2);
    EXPECT_EQ(tile.animationId, -1);
    ASSERT_EQ(tile.vertexCount, 3);
    // Doubles are rounded to float when stored.
    expectSameVertex(tile.vertices[0], Vertex(0.1f, 0.2f, 0.3f, 0.25f, 0.75f));
    expectSameVertex(tile.vertices[2], Vertex(10.1f, 5.7f, 0.3f, 1.0f, 1.0f));
    expectSameVertex(tile.vertices[3], tile.vertices[0]); // closing copy
    for (int i = 0; i <= 3; ++i) {
        expectSameVertex(tile.workVertices[i], tile.vertices[i]);
    }
    Plane expected;
    // The order 0, 2, 1 decides which way the normal points; 0, 1, 2 would turn it round and swap
    // the sides. Here it is (0, 0, -1), and d = -(normal . p) = 0.3.
    expected.fromPoints(tile.vertices[0], tile.vertices[2], tile.vertices[1]);
    expectSamePosition(tile.normal, expected.normal);
    EXPECT_EQ(tile.d, expected.d);
    EXPECT_NEAR(tile.normal.z, -1.0f, 1e-6f);
    EXPECT_NEAR(tile.d, 0.3f, 1e-6f);
}

TEST(Tile, OtherVertexCountsGiveAnEmptyTileOrADroppedOneInStepWithTheFile) {
    struct Case {
        std::int32_t count;
        bool kept;
        std::int64_t end; // stream position after the record
    };
    // The header's six ints and the count take 28 bytes; six vertex records of 40 follow.
    const Case cases[] = {{0, true, 28}, {-1, false, 28}, {5, false, 28 + 200}, {INT32_MIN, false, 28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        LevelBytes level;
        level.tileHeader(2, 0, 0, 0, 0, -1).i32(c.count);
        // Six records are supplied, one more than the largest count in the table, so reading too
        // far would show in the stream position.
        for (int i = 0; i < 6; ++i) {
            level.f64s({1, 2, 3, 4, 5});
        }
        test::LogCapture log;
        Tile tile;
        auto stream = level.stream();
        EXPECT_EQ(tile.load(*stream), c.kept);
        ASSERT_EQ(log.lines().size(), 1u);
        // rfind with position 0 tests for a prefix, which leaves the rest of the message free.
        EXPECT_EQ(log.lines()[0].rfind("ERROR: Polygon::load: vertex count " + std::to_string(c.count), 0), 0u);
        EXPECT_EQ(stream->position(), c.end);
        // A dropped tile still reports 4 vertices and has its kind set, so only the return value
        // of load tells that it was dropped.
        EXPECT_EQ(tile.vertexCount, c.kept ? 0 : 4);
        EXPECT_EQ(static_cast<std::int32_t>(tile.kind), 2);
    }
    LevelBytes level;
    level.tileHeader(2, 0, 0, 0, 0, -1).i32(1000000);
    // One record of 40 bytes stands against a count that needs 40,000,000, so this ends in an
    // exception and not in a false return.
    level.f64s({1, 2, 3, 4, 5});
    test::LogCapture log;
    Tile tile;
    EXPECT_THROW(tile.load(*level.stream()), std::ios_base::failure); // more records than the file holds
}

TEST(Tile, ResetAndStoreCopyAllFiveFieldsIncludingTheClosingCopy) {
    Tile tile;
    loadSquare(tile);
    // Every working slot is spoiled first, the closing one included, so a field that resetWork
    // missed would keep its 9.
    for (Vertex& w : tile.workVertices) {
        w.set(9.0f, 9.0f, 9.0f, 9.0f, 9.0f);
    }
    tile.resetWork();
    for (int i = 0; i <= 4; ++i) {
        expectSameVertex(tile.workVertices[i], tile.vertices[i]);
    }

    tile.workVertices[0].set(-1.0f, -2.0f, -3.0f, 0.5f, 0.5f);
    // Changing vertex 0 means changing its closing copy as well; the test does so before storing
    // to keep the polygon closed.
    tile.workVertices[4].assign(tile.workVertices[0]);
    tile.storeWork();
    expectSameVertex(tile.vertices[0], Vertex(-1.0f, -2.0f, -3.0f, 0.5f, 0.5f));
    expectSameVertex(tile.vertices[4], Vertex(-1.0f, -2.0f, -3.0f, 0.5f, 0.5f));
    expectSameVertex(tile.vertices[1], Vertex(1.0f, 0.0f, 0.0f, 1.0f, 0.0f));
}

TEST(Tile, ClipKeepsThePartBehindThePlane) {
    struct Case {
        const char* name;
        Plane plane;
        int count;
    };
    // The square spans 0 to 1 in x; a plane's behind side is where normal . p + d < 0.
    const Case cases[] = {
        {"all behind", planeOf(Vec(1, 0, 0), -5.0f), 4},
        {"all in front", planeOf(Vec(1, 0, 0), 5.0f), 0},
        {"through the middle", planeOf(Vec(1, 0, 0), -0.5f), 4},
        {"one corner cut", planeOf(Vec(0.70710677f, 0.70710677f, 0), -1.0f), 5},
    };
    for (const Case& c : cases) {
        Tile tile;
        loadSquare(tile);
        // beginClip has to come first: it loads the clip buffer from the working polygon, and each
        // clipAgainst then cuts what is left there.
        tile.beginClip();
        EXPECT_EQ(tile.clipCount, 4) << c.name;
        tile.clipAgainst(c.plane);
        EXPECT_EQ(tile.clipCount, c.count) << c.name;
        for (int i = 0; i < tile.clipCount; ++i) {
            // Crossing points lie on the plane, so the test rules out the front side instead of
            // asking for the back.
            EXPECT_NE(c.plane.classify(tile.clipVertices[i]), PlaneSide::Front) << c.name << " vertex " << i;
        }
        // A polygon that was cut away entirely has no first vertex to repeat.
        if (tile.clipCount > 0) {
            expectSamePosition(tile.clipVertices[tile.clipCount], tile.clipVertices[0]);
        }
    }

    // All behind: the positions are those of the working polygon.
    Tile tile;
    loadSquare(tile);
    tile.beginClip();
    tile.clipAgainst(cases[0].plane);
    for (int i = 0; i <= 4; ++i) {
        expectSameVertex(tile.clipVertices[i], tile.workVertices[i]);
    }

    // Through the middle: corner 0, crossing (0.5, 0), crossing (0.5, 1), corner 3; u, v stay per slot.
    tile.beginClip();
    tile.clipAgainst(cases[2].plane);
    expectSameVertex(tile.clipVertices[0], Vertex(0, 0, 0, 0, 0));
    // This crossing sits in slot 1 and so carries corner 1's u = 1; interpolating along the edge
    // would have given 0.5.
    expectSameVertex(tile.clipVertices[1], Vertex(0.5f, 0, 0, 1, 0));
    expectSameVertex(tile.clipVertices[2], Vertex(0.5f, 1, 0, 1, 1));
    expectSameVertex(tile.clipVertices[3], Vertex(0, 1, 0, 0, 1));
}

TEST(Tile, ClipBufferNeverOverflows) {
    // Cutting all four corners gives an octagon, which fills the clip buffer (8 + closing copy);
    // further cuts could need more, and the clip must stop at the buffer's end.
    Tile tile;
    LevelBytes level;
    level.tileHeader(2, 0, 0, 0, 0, -1)
        .vertexBlock({{-1, -1, 0, 0, 0}, {1, -1, 0, 0, 0}, {1, 1, 0, 0, 0}, {-1, 1, 0, 0, 0}});
    tile.load(*level.stream());
    tile.beginClip();
    const float s = 0.70710677f;
    const Vec corners[] = {Vec(s, s, 0), Vec(-s, s, 0), Vec(-s, -s, 0), Vec(s, -s, 0)};
    // The corners lie 1.414 from the centre, beyond the cutting distance of 1.2. Each cut replaces
    // one corner by two points, taking the count from 4 to 8.
    for (const Vec& n : corners) {
        tile.clipAgainst(planeOf(n, -1.2f));
    }
    EXPECT_EQ(tile.clipCount, 8);
    const float t = 0.38268343f, c = 0.9238795f;
    const Vec more[] = {Vec(c, t, 0),  Vec(t, c, 0),   Vec(-t, c, 0),
                        Vec(-c, t, 0), Vec(-c, -t, 0), Vec(-t, -c, 0)};
    for (const Vec& n : more) {
        // An octagon corner such as (1, 0.697) reaches 1.19 along the first of these normals, past
        // 1.15, so a full cut would need a ninth vertex. The limit ClipSize - 1 leaves the last
        // slot for the closing copy.
        tile.clipAgainst(planeOf(n, -1.15f));
        EXPECT_LE(tile.clipCount, Tile::ClipSize - 1);
    }
}

TEST(Tile, TransformWorkMovesEveryWorkingVertexAndThePlane) {
    Tile tile;
    loadSquare(tile);
    Matrix m;
    m.setTranslation(Vec(0, 0, 10));
    tile.transformWork(m);
    // Index 4 is the closing copy, which must move with the rest or the polygon would no longer be
    // closed.
    for (int i = 0; i <= 4; ++i) {
        expectSamePosition(tile.workVertices[i], Vec(tile.vertices[i].x, tile.vertices[i].y, 10.0f));
        EXPECT_EQ(tile.workVertices[i].u, tile.vertices[i].u);
    }
    expectSamePosition(tile.normal, Vec(0, 0, -1));
    EXPECT_EQ(tile.d, 10.0f); // 0 - 10 * normal.z
    // The stored vertices stay in world space.
    expectSamePosition(tile.vertices[2], Vec(1, 1, 0));
}

TEST(Tile, TransformWork3AppliesTheMatricesInOrder) {
    Tile tile;
    loadSquare(tile);
    // The three matrices do not commute, so a wrong order shows: turning before moving forward
    // would leave vertex 0 at (0, 5, 1) and not at (1, 5, 0).
    Matrix forward, turn, lift;
    forward.setTranslation(Vec(0, 0, 1));
    turn.rotationY(1.5707964f); // (0, 0, 1) -> about (1, 0, 0)
    lift.setTranslation(Vec(0, 5, 0));
    tile.transformWork3(forward, turn, lift);
    // Vertex 0 (0, 0, 0): forward to (0, 0, 1), turned to (1, 0, 0), lifted to (1, 5, 0).
    EXPECT_NEAR(tile.workVertices[0].x, 1.0f, 1e-6f);
    EXPECT_NEAR(tile.workVertices[0].y, 5.0f, 1e-6f);
    EXPECT_NEAR(tile.workVertices[0].z, 0.0f, 1e-6f);
    expectSamePosition(tile.workVertices[4], tile.workVertices[0]);
    // The square now faces -x.
    EXPECT_NEAR(tile.normal.x, -1.0f, 1e-6f);
    // The square now lies in the plane x = 1 with normal (-1, 0, 0), so d = -(-1 * 1) = 1.
    EXPECT_NEAR(tile.d, 1.0f, 1e-6f);
}

TEST(Tile, SegmentTestsAreOneSidedAndUseTheirOwnVertices) {
    Tile tile;
    loadSquare(tile);
    // With normal (0, 0, -1) and d = 0, z = 1 gives -1, behind, and z = -1 gives 1, in front. Only
    // a segment that goes from behind to the front counts as a hit.
    const Vec behind(0.5f, 0.5f, 1.0f), beyond(0.5f, 0.5f, -1.0f);
    EXPECT_TRUE(tile.intersectsSegment(behind, beyond));
    EXPECT_FALSE(tile.intersectsSegment(beyond, behind));
    EXPECT_FALSE(tile.intersectsSegment(behind, Vec(0.5f, 0.5f, 2.0f)));

    Matrix m;
    m.setTranslation(Vec(0, 0, 10));
    tile.transformWork(m);
    EXPECT_FALSE(tile.intersectsSegment(behind, beyond));
    // The stored test must not use the moved plane: with d = 10 both ends would be in front, at 9
    // and 11, and the hit would be lost.
    EXPECT_TRUE(tile.intersectsSegmentStored(behind, beyond));
    EXPECT_TRUE(tile.intersectsSegment(Vec(0.5f, 0.5f, 11.0f), Vec(0.5f, 0.5f, 9.0f)));
    EXPECT_FALSE(tile.intersectsSegmentStored(Vec(0.5f, 0.5f, 11.0f), Vec(0.5f, 0.5f, 9.0f)));
}

TEST(Tile, TriangleTileIsHitOnlyInsideItsTriangle) {
    LevelBytes level;
    level.tileHeader(2, 0, 0, 0, 0, -1).vertexBlock({{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {1, 1, 0, 1, 1}});
    Tile tile;
    tile.load(*level.stream());
    EXPECT_TRUE(tile.intersectsSegment(Vec(0.8f, 0.2f, 1.0f), Vec(0.8f, 0.2f, -1.0f)));
    // (0.2, 0.8) is inside the unit square but above the diagonal from (0, 0) to (1, 1), so a
    // triangle must not be treated as if it had a fourth corner.
    EXPECT_FALSE(tile.intersectsSegment(Vec(0.2f, 0.8f, 1.0f), Vec(0.2f, 0.8f, -1.0f)));
}

TEST(Tile, FaceConstructorForTheSkyBox) {
    // The constructor puts the corners into the working vertices, gives them the u, v of a full
    // texture square and computes the plane, all without a call to load.
    Tile face(Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 0), TileKind::Wall);
    EXPECT_EQ(static_cast<std::int32_t>(face.kind), 2);
    EXPECT_EQ(face.zoneId, 0);
    EXPECT_EQ(face.targetZone, 0);
    EXPECT_EQ(face.vertexCount, 4);
    expectSameVertex(face.workVertices[0], Vertex(0, 0, 0, 0, 0));
    expectSameVertex(face.workVertices[1], Vertex(1, 0, 0, 1, 0));
    expectSameVertex(face.workVertices[2], Vertex(1, 1, 0, 1, 1));
    expectSameVertex(face.workVertices[3], Vertex(0, 1, 0, 0, 1));
    expectSameVertex(face.workVertices[4], Vertex(0, 0, 0, 0, 0));
    expectSamePosition(face.normal, Vec(0, 0, -1));
    EXPECT_EQ(face.d, 0.0f);
    // The stored vertices are not the corners until the sky box stores them.
    expectSamePosition(face.vertices[2], Vec(0, 0, 0));
    // Until this call resetWork would replace the corners with the zero stored vertices, so
    // storing has to come before any reset.
    face.storeWork();
    expectSameVertex(face.vertices[2], Vertex(1, 1, 0, 1, 1));
}

} // namespace
} // namespace quarnel
