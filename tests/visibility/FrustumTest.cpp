// The view frustum's numbers for the picture sizes, its point, tile and segment tests, the tile clip,
// and the portal and light frusta.
#include "visibility/Frustum.h"

#include "base/Logging.h"
#include "support/LogCapture.h"
#include "visibility/TestTiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace quarnel {
namespace {

using test::makeTile;
using test::square;

// A tolerance of 0 demands exact equality. The tests use it where the values should be whole
// numbers or plain copies, and a small tolerance where roots or divisions round.
void expectVec(const Vec& actual, double x, double y, double z, double tolerance) {
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

// Compares without tolerance, for planes that should be taken over unchanged and not computed
// again.
void expectSamePlane(const Plane& actual, const Plane& expected) {
    EXPECT_EQ(actual.normal.x, expected.normal.x);
    EXPECT_EQ(actual.normal.y, expected.normal.y);
    EXPECT_EQ(actual.normal.z, expected.normal.z);
    EXPECT_EQ(actual.d, expected.d);
}

// The normal of a side plane through the eye, from its unnormalised direction.
void expectNormal(const Plane& plane, double x, double y, double z) {
    // Callers give an easy direction such as (0, 1, -hh / p), and this brings it to length 1 to
    // match the stored normal. The distance is checked against 0 because a plane through the eye
    // at the origin has none.
    double len = std::sqrt(x * x + y * y + z * z);
    expectVec(plane.normal, x / len, y / len, z / len, 1e-6);
    EXPECT_NEAR(plane.d, 0.0, 1e-3);
}

// Both distances are whole numbers. For 640x400, 320 / tan 30° is 554.26, kept as 554, and the far
// distance is 554 + 4000 = 4554. The far half sizes scale the picture's half sizes by far over
// projection distance: 320 * 4554 / 554 is about 2630.469. The smaller picture spells out the same
// fraction, 160 * 4277 = 684320 over 277.
struct PictureCase {
    int width;
    int height;
    int projectionDistance;
    int farDistance;
    double farHalfWidth;
    double farHalfHeight;
};

void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height;
}

class FrustumPictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(FrustumPictureTest, DerivesDistancesCornersAndPlanes) {
    const PictureCase& c = GetParam();
    Frustum f(c.width, c.height);
    EXPECT_EQ(f.projectionDistance, c.projectionDistance);
    EXPECT_EQ(f.farDistance, c.farDistance);
    EXPECT_EQ(f.planeCount, 4);

    const double hw = c.width * 0.5;
    const double hh = c.height * 0.5;
    const double p = c.projectionDistance;
    const double far = c.farDistance;
    // Corners 0 and 3 are bottom right and top left, 1 and 2 top right and bottom left. The unit
    // corners keep the full half sizes at z = 1, so they do not lie on the side planes, which at
    // 640x400 are only 320 / 554, about 0.58, from the axis there.
    expectVec(f.unitCorners[0], hw, -hh, 1.0, 0.0);
    expectVec(f.unitCorners[3], -hw, hh, 1.0, 0.0);
    expectVec(f.projectionCorners[1], hw, hh, p, 0.0);
    expectVec(f.projectionCorners[2], -hw, -hh, p, 0.0);
    expectVec(f.farCorners[0], c.farHalfWidth, -c.farHalfHeight, far, 2e-3);
    expectVec(f.farCorners[3], -c.farHalfWidth, c.farHalfHeight, far, 2e-3);
    expectVec(f.farCentre, 0.0, 0.0, far, 0.0);

    // Normals point out of the view, so a point inside is behind the planes. Here -z + 1 is
    // negative for depths beyond 1, and z - far is negative for depths short of the far plane.
    expectVec(f.unitPlane.normal, 0.0, 0.0, -1.0, 0.0);
    EXPECT_EQ(f.unitPlane.d, 1.0f);
    expectVec(f.farPlane.normal, 0.0, 0.0, 1.0, 0.0);
    EXPECT_EQ(f.farPlane.d, static_cast<float>(-far));
    // For the top plane a point is outside when y - z * hh / p is positive. At 640x400 and depth
    // 554 the border is y = 200. The other three follow by swapping the axis or the sign.
    expectNormal(f.sidePlanes[Frustum::TopSlot], 0.0, 1.0, -hh / p);
    expectNormal(f.sidePlanes[Frustum::RightSlot], 1.0, 0.0, -hw / p);
    expectNormal(f.sidePlanes[Frustum::BottomSlot], 0.0, -1.0, -hh / p);
    expectNormal(f.sidePlanes[Frustum::LeftSlot], -1.0, 0.0, -hw / p);
    // The view fills four slots; the spare ones must hold zero normals, because later tests
    // compare them as well.
    for (int slot = 4; slot < Frustum::MaxSidePlanes; ++slot) {
        expectVec(f.sidePlanes[slot].normal, 0.0, 0.0, 0.0, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, FrustumPictureTest,
                         ::testing::Values(PictureCase{640, 400, 554, 4554, 2630.4695, 1644.0432},
                                           PictureCase{320, 200, 277, 4277, 684320.0 / 277.0,
                                                       427700.0 / 277.0}),
                         [](const ::testing::TestParamInfo<PictureCase>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

TEST(FrustumTest, DefaultConstructorIsThe320By200View) {
    Frustum f;
    EXPECT_EQ(f.width, 320);
    EXPECT_EQ(f.height, 200);
    EXPECT_EQ(f.fov, 60);
    EXPECT_EQ(f.depth, 4000);
    EXPECT_EQ(f.projectionDistance, 277);
}

// A point on a plane counts as outside. Depths 1 and 4554 lie on the unit and far planes and are
// refused, while 4553 is accepted. At depth 554 the borders are exactly x = 320 and y = 200, so
// 319 and 199 are the last whole numbers inside.
TEST(FrustumTest, ContainsPointOnlyStrictlyInside) {
    const Frustum f(640, 400);
    struct Case {
        Vec p;
        bool inside;
    };
    const Case cases[] = {
        {Vec(0, 0, 600), true},     {Vec(0, 0, 0.5f), false},  {Vec(0, 0, 5000), false},
        {Vec(1000, 0, 600), false}, {Vec(0, 0, -600), false},  {Vec(0, 0, 4553), true},
        {Vec(0, 0, 4554), false},   {Vec(0, 0, 1), false},     {Vec(319, 0, 554), true},
        {Vec(320, 0, 554), false},  {Vec(0, 199, 554), true},  {Vec(0, 200, 554), false},
        {Vec(0, -200, 554), false}, {Vec(-319, 0, 554), true}, {Vec(-321, 0, 554), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.containsPoint(c.p), c.inside) << c.p.x << ", " << c.p.y << ", " << c.p.z;
    }
}

TEST(FrustumTest, IntersectsTileRejectsOnlyWhenOnePlaneHasEveryVertexOutside) {
    const Frustum f(640, 400);
    struct Case {
        const char* name;
        std::unique_ptr<Tile> tile;
        bool expected;
    };
    Case cases[] = {
        {"small at the centre", square(0, 0, 600, 10), true},
        {"beyond the far plane", square(0, 0, 5000, 10), false},
        {"right of the view", square(1050, 0, 600, 50), false},
        {"before the unit plane", square(0, 0, 0.5f, 1000), false},
        {"covering the view", square(0, 0, 600, 2000), true},
        // Each vertex is outside a different plane, so the conservative test keeps it.
        {"beyond the top-right corner",
         makeTile({Vec(0, 1000, 600), Vec(1000, 1000, 600), Vec(1000, 0, 600)}), true},
    };
    // At depth 600 the view reaches about 346.6 sideways and 216.6 upwards. The corner triangle's
    // first vertex (0, 1000) is outside the top plane but not the right one, and its last (1000,
    // 0) the other way round, so no single plane rejects it although it misses the view.
    for (Case& c : cases) {
        EXPECT_EQ(f.intersectsTile(*c.tile), c.expected) << c.name;
    }
}

TEST(FrustumTest, IsTileVisibleByVertexEdgeOrCentralRay) {
    const Frustum f(640, 400);
    struct Case {
        const char* name;
        std::unique_ptr<Tile> tile;
        bool expected;
    };
    // The cases need different parts of the test. The small tiles have vertices inside; the bar
    // has none, but its long edges cross the view; the covering squares have neither, so only the
    // central ray finds them. The corner triangle that intersectsTile() keeps is refused here: its
    // slanted edge follows x + y = 1000, while the view's corner at that depth reaches only about
    // 563.
    Case cases[] = {
        {"small at the centre", square(0, 0, 600, 10), true},
        {"small triangle", makeTile({Vec(-10, -10, 300), Vec(0, 10, 300), Vec(10, -10, 300)}), true},
        {"bar across the view",
         makeTile({Vec(-2000, -10, 600), Vec(-2000, 10, 600), Vec(2000, 10, 600), Vec(2000, -10, 600)}),
         true},
        {"covering the view at 400", square(0, 0, 400, 2000), true},
        {"covering the view at 600", square(0, 0, 600, 2000), true},
        {"covering the view at 4000", square(0, 0, 4000, 20000), true},
        {"covering the view beyond the far plane", square(0, 0, 5000, 20000), false},
        {"covering the view, seen from its front", square(0, 0, 600, 2000, false), false},
        {"large but all at depth 1", square(0, 0, 1, 5000), false},
        {"large but all before depth 1", square(0, 0, 0.5f, 5000), false},
        {"beyond the top-right corner",
         makeTile({Vec(0, 1000, 600), Vec(1000, 1000, 600), Vec(1000, 0, 600)}), false},
        {"left of the view", square(-1050, 0, 600, 50), false},
    };
    for (Case& c : cases) {
        EXPECT_EQ(f.isTileVisible(*c.tile), c.expected) << c.name;
    }
}

// The view's central ray reaches the far plane, not depth 500: a wall filling the whole picture
// beyond 500 must not leave a hole. A portal's ray (tested below) keeps its own end.
TEST(FrustumTest, ViewCentralRayEndsAtTheFarPlane) {
    const Frustum f(640, 400);
    expectVec(f.eye, 0, 0, 0, 0);
    expectVec(f.aimPoint, 0, 0, f.farDistance, 0);
    EXPECT_TRUE(f.isTileVisible(*square(0, 0, 600, 2000)));
    // Only four units short of the far plane at 4554, so the ray must run almost its whole length.
    // The square's edges are at 20000, far outside the half width of about 2628 at this depth, so
    // neither vertex nor edge can answer for it.
    EXPECT_TRUE(f.isTileVisible(*square(0, 0, 4550, 20000)));
}

TEST(FrustumTest, IntersectsSegmentFindsCrossingsInsideTheAdjacentFaces) {
    const Frustum f(640, 400);
    struct Case {
        const char* name;
        Vec from;
        Vec to;
        bool expected;
    };
    // The result tells whether a face is crossed, not whether the segment can be seen: one wholly
    // inside gives false, so a caller needs a vertex test beside it. The crossing must also lie
    // within the face. The segment above the view meets the right plane at x = 346.6, but at y =
    // 600 it is over the top border of 216.6.
    const Case cases[] = {
        {"out through the right face", Vec(0, 0, 600), Vec(1000, 0, 600), true},
        {"out through the top face", Vec(0, 0, 600), Vec(0, 1000, 600), true},
        {"in through the left face", Vec(-1000, 0, 600), Vec(0, 0, 600), true},
        {"in through the unit plane", Vec(0, 0, 0.5f), Vec(0, 0, 10), true},
        {"out through the far plane", Vec(0, 0, 4000), Vec(0, 0, 5000), true},
        {"wholly inside", Vec(0, 0, 100), Vec(0, 0, 200), false},
        {"wholly outside", Vec(1000, 0, 600), Vec(2000, 0, 600), false},
        {"above the view", Vec(0, 600, 600), Vec(1000, 600, 600), false},
        {"beyond the far plane", Vec(5000, 0, 5000), Vec(-5000, 0, 5000), false},
        {"stopping short of the view", Vec(1000, 0, 600), Vec(400, 0, 600), false},
    };
    for (const Case& c : cases) {
        Line line;
        line.set(c.from, c.to);
        EXPECT_EQ(f.intersectsSegment(line), c.expected) << c.name;
    }
}

TEST(FrustumTest, ClipTileCutsToTheCrossSection) {
    const Frustum f(640, 400);
    auto big = square(0, 0, 600, 2000);
    // The frustum is const and the result goes into the tile, in clipVertices and clipCount. At
    // depth 600 the square of half side 2000 shrinks to about 346.57 by 216.61.
    f.clipTile(*big);
    ASSERT_EQ(big->clipCount, 4);
    const double halfWidth = 600.0 * 320.0 / 554.0;
    const double halfHeight = 600.0 * 200.0 / 554.0;
    for (int i = 0; i < big->clipCount; ++i) {
        const Vertex& v = big->clipVertices[i];
        EXPECT_NEAR(std::fabs(v.x), halfWidth, 0.01) << i;
        EXPECT_NEAR(std::fabs(v.y), halfHeight, 0.01) << i;
        EXPECT_NEAR(v.z, 600.0, 1e-3) << i;
    }
    // The clipped polygon is closed: the entry after the last vertex repeats the first, so edge i
    // can be read as i to i + 1 without wrapping round.
    EXPECT_EQ(big->clipVertices[4].x, big->clipVertices[0].x);
    EXPECT_EQ(big->clipVertices[4].y, big->clipVertices[0].y);

    auto inside = square(10, 20, 600, 30);
    f.clipTile(*inside);
    ASSERT_EQ(inside->clipCount, 4);
    // Runs to 4 inclusive to cover the closing vertex too.
    for (int i = 0; i <= 4; ++i) {
        EXPECT_EQ(inside->clipVertices[i].x, inside->workVertices[i].x);
        EXPECT_EQ(inside->clipVertices[i].y, inside->workVertices[i].y);
    }

    auto outside = square(0, 0, 5000, 10);
    f.clipTile(*outside);
    EXPECT_EQ(outside->clipCount, 0);
}

// The portal as the traversal hands it over: clipped against the current frustum.
std::unique_ptr<Tile> clippedPortal(std::unique_ptr<Tile> tile, const Frustum& current) {
    // fromPortal() builds its planes from the clipped vertices, so this has to come first. The
    // tile is changed in place and handed back to the caller, who owns it.
    current.clipTile(*tile);
    return tile;
}

TEST(FrustumTest, FromPortalBuildsPlanesThroughTheEyeAndEachClippedEdge) {
    const Frustum view(640, 400);
    auto p = clippedPortal(square(0, 0, 100, 30), view);
    ASSERT_EQ(p->clipCount, 4);
    Frustum f(640, 400);
    f.fromPortal(*p);

    EXPECT_EQ(f.planeCount, 4);
    // Each plane holds the eye and both ends of one clipped edge, and the portal's middle lies
    // behind it. This fixes the direction of the normals: a reversed plane would still pass the
    // two edge checks.
    for (int i = 0; i < 4; ++i) {
        const Plane& plane = f.sidePlanes[i];
        EXPECT_EQ(plane.d, 0.0f) << i;
        EXPECT_EQ(plane.classify(p->clipVertices[i]), PlaneSide::OnPlane) << i;
        EXPECT_EQ(plane.classify(p->clipVertices[i + 1]), PlaneSide::OnPlane) << i;
        EXPECT_EQ(plane.classify(Vec(0, 0, 100)), PlaneSide::Behind) << i;
    }
    // The portal's central ray: the midpoint of clip vertices 0 and 2, a hundred times as far.
    expectVec(f.aimPoint, 0, 0, 10000, 1e-3);
    expectSamePlane(f.unitPlane, view.unitPlane);
    expectSamePlane(f.farPlane, view.farPlane);

    EXPECT_TRUE(f.containsPoint(Vec(0, 0, 1000)));
    // The portal is 30 to each side at depth 100, so it opens to 300 at depth 1000: 290 is seen
    // and 310 is not. The whole view would reach about 578 there.
    EXPECT_TRUE(f.containsPoint(Vec(290, 0, 1000)));
    EXPECT_FALSE(f.containsPoint(Vec(310, 0, 1000))); // inside the view, outside the portal
}

TEST(FrustumTest, TriangularPortalKeepsTheFullViewsLeftPlane) {
    const Frustum view(640, 400);
    auto p = clippedPortal(
        makeTile({Vec(-20, -20, 100), Vec(0, 20, 100), Vec(20, -20, 100)}, TileKind::Portal), view);
    ASSERT_EQ(p->clipCount, 3);
    Frustum f(640, 400);
    f.fromPortal(*p);

    EXPECT_EQ(f.planeCount, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.sidePlanes[i].classify(p->clipVertices[i]), PlaneSide::OnPlane) << i;
        EXPECT_EQ(f.sidePlanes[i].classify(p->clipVertices[i + 1]), PlaneSide::OnPlane) << i;
        EXPECT_EQ(f.sidePlanes[i].classify(Vec(0, -5, 100)), PlaneSide::Behind) << i;
    }
    // Three clipped edges fill three slots and planeCount falls to 3. The slots behind them are
    // not cleared, so the frustum must have been built as the full view beforehand.
    expectSamePlane(f.sidePlanes[Frustum::LeftSlot], view.sidePlanes[Frustum::LeftSlot]);
    expectSamePlane(f.sidePlanes[4], view.sidePlanes[4]);
}

class PortalSkipTest : public ::testing::Test {
protected:
    // The logger is shared by the whole program, so debug output left on would reach the tests
    // that expect silence.
    void TearDown() override { Logging::instance()->setDebugEnabled(false); }

    // A trapezoid inside the view whose top edge is 0.5 long.
    std::unique_ptr<Tile> shortEdged() {
        // At depth 300 the view is about 173 by 108 to each side, so clipping leaves all four
        // vertices alone and the short edge keeps its length.
        return clippedPortal(
            makeTile({Vec(-50, -50, 300), Vec(-0.25f, 50, 300), Vec(0.25f, 50, 300), Vec(50, -50, 300)},
                     TileKind::Portal),
            view);
    }
    // Every slot is compared, not just the first. The short edge comes after a long one of about
    // 112, so a plane already replaced before the skip would show up here.
    void expectFullView(const Frustum& f) {
        EXPECT_EQ(f.planeCount, 4);
        for (int i = 0; i < Frustum::MaxSidePlanes; ++i) {
            expectSamePlane(f.sidePlanes[i], view.sidePlanes[i]);
        }
        expectVec(f.aimPoint, view.aimPoint.x, view.aimPoint.y, view.aimPoint.z, 0);
    }

    const Frustum view{640, 400};
};

TEST_F(PortalSkipTest, ShortEdgeLeavesTheFullViewAndSaysSoInTheDebugLog) {
    Logging::instance()->setDebugEnabled(true);
    test::LogCapture log;
    auto p = shortEdged();
    ASSERT_EQ(p->clipCount, 4);
    Frustum f(640, 400);
    f.fromPortal(*p);
    expectFullView(f);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"DEBUG: Portalfrustum skipped len=0.500000"});
}

TEST_F(PortalSkipTest, ShortEdgeIsQuietWhileDebugOutputIsOff) {
    test::LogCapture log;
    Frustum f(640, 400);
    f.fromPortal(*shortEdged());
    expectFullView(f);
    EXPECT_TRUE(log.lines().empty());
}

TEST(FrustumTest, FromPointAndPolygonIsTheLightsConeUpToTheTile) {
    const Vec light(10, 20, -30);
    auto target = square(0, 0, 100, 50);
    Frustum f;
    // The target is used unclipped, and its own plane becomes the far plane, so the cone ends at
    // the tile.
    f.fromPointAndPolygon(light, *target);

    EXPECT_EQ(f.planeCount, 4);
    expectSamePlane(f.farPlane, *target);
    expectVec(f.unitPlane.normal, 0, 0, -1, 1e-6);
    EXPECT_EQ(f.unitPlane.classify(light), PlaneSide::OnPlane);
    expectVec(f.aimPoint, 0, 0, 10000, 1e-3);

    EXPECT_TRUE(f.containsPoint(Vec(5, 10, 35)));    // halfway from the light to the tile's centre
    EXPECT_FALSE(f.containsPoint(Vec(0, 0, 150)));   // beyond the tile
    EXPECT_FALSE(f.containsPoint(Vec(10, 20, -40))); // behind the light
    // At z = 90 the cone has covered 120 of the 130 units from light to tile. Its middle is at x =
    // 0.77 and it reaches 46.15 to each side, so it ends near x = 46.9.
    EXPECT_FALSE(f.containsPoint(Vec(60, 0, 90)));   // beside the cone

    EXPECT_TRUE(f.intersectsTile(*square(5, 10, 35, 5)));
    EXPECT_FALSE(f.intersectsTile(*square(200, 0, 35, 5)));
    EXPECT_FALSE(f.intersectsTile(*square(0, 0, -50, 5)));
    EXPECT_FALSE(f.intersectsTile(*square(0, 0, 200, 5)));
}

// Comparisons with NaN are false, so a test that merely looks for a point outside some plane would
// let such points through. They must count as outside.
TEST(FrustumTest, DegenerateInputNeverCountsAsInside) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Frustum view(640, 400);
    EXPECT_FALSE(view.containsPoint(Vec(nan, 0, 600)));

    auto p = clippedPortal(square(0, 0, 100, 30), view);
    // Vertex 1 belongs to two edges, so two side planes are built from the bad value. The point
    // tested below is on the portal's axis and would be inside if the portal were sound.
    p->clipVertices[1].x = nan;
    Frustum f(640, 400);
    f.fromPortal(*p);
    EXPECT_FALSE(f.containsPoint(Vec(0, 0, 600)));
}

} // namespace
} // namespace quarnel
