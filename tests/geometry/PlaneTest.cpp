/*
 * Checks planes of the form normal . p + d = 0 and the lines cut against them. Planes come from
 * three points or straight from planeOf; classify sorts points by signed distance with a
 * tolerance, and intersect solves for the parameter t of a Line. A failed intersect must leave t
 * alone, so t is preloaded with a marker value.
 */
#include "geometry/Plane.h"
#include "geometry/Line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quarnel {
namespace {

// Stores both values as given. With a unit normal, d is minus the plane's offset along it: (0, 0,
// 1) with d = -1 means z = 1.
Plane planeOf(Vec normal, float d) {
    Plane p;
    p.normal = normal;
    p.d = d;
    return p;
}

TEST(Plane, FromPointsOfACounterClockwiseTriangleFacesTheViewer) {
    Plane p;
    p.fromPoints(Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0));
    EXPECT_EQ(p.normal.x, 0.0f);
    EXPECT_EQ(p.normal.y, 0.0f);
    EXPECT_EQ(p.normal.z, 1.0f);
    EXPECT_EQ(p.d, 0.0f);

    // Off the origin: d puts the points on the plane.
    p.fromPoints(Vec(0, 5, 0), Vec(0, 5, 2), Vec(3, 5, 0));
    // The cross product (0, 0, 2) x (3, 0, 0) = (0, 6, 0) is normalised to length 1. d is minus
    // the dot product of that normal with a point of the plane, so -5.
    EXPECT_EQ(p.normal.y, 1.0f);
    EXPECT_EQ(p.d, -5.0f);
    EXPECT_EQ(p.classify(Vec(7, 5, -7)), PlaneSide::OnPlane);
    EXPECT_EQ(p.classify(Vec(0, 6, 0)), PlaneSide::Front);
}

// The cross product is zero here, so normalising must not divide by its length: a NaN normal would
// fail these checks.
TEST(Plane, CollinearPointsGiveAZeroNormalThatClassifiesEverythingOnThePlane) {
    Plane p;
    p.fromPoints(Vec(1, 1, 1), Vec(2, 2, 2), Vec(4, 4, 4));
    EXPECT_EQ(p.normal.x, 0.0f);
    EXPECT_EQ(p.normal.y, 0.0f);
    EXPECT_EQ(p.normal.z, 0.0f);
    EXPECT_EQ(p.d, 0.0f);
    EXPECT_EQ(p.classify(Vec(100, -3, 8)), PlaneSide::OnPlane);
    Line l;
    l.set(Vec(0, 0, -1), Vec(0, 0, 1));
    float t = 5.0f;
    EXPECT_FALSE(p.intersect(l, t));
    EXPECT_EQ(t, 5.0f);
}

TEST(Plane, ClassifyUsesTheToleranceOfOneHundredThousandth) {
    struct Case {
        float z;
        PlaneSide side;
    };
    // The very next float after 1e-5f, so two neighbouring floats fall on opposite sides of the
    // bound.
    const float above = std::nextafter(1e-5f, 1.0f);
    const Case cases[] = {
        {0.00002f, PlaneSide::Front},    {-0.00002f, PlaneSide::Behind},
        {0.000005f, PlaneSide::OnPlane}, {0.0f, PlaneSide::OnPlane},
        {1e-5f, PlaneSide::OnPlane}, // the float of 0.00001 lies just below the double bound
        {-1e-5f, PlaneSide::OnPlane},    {above, PlaneSide::Front},
        {-above, PlaneSide::Behind},     {std::numeric_limits<float>::quiet_NaN(), PlaneSide::OnPlane},
    };
    const Plane p = planeOf(Vec(0, 0, 1), 0.0f);
    // The NaN case ends up on the plane because ordered comparisons with NaN are false, so it
    // counts as neither in front nor behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        EXPECT_EQ(p.classify(Vec(0, 0, c.z)), c.side);
    }
    // The values are part of the interface: callers add and count them.
    EXPECT_EQ(static_cast<int>(PlaneSide::Behind), 0);
    EXPECT_EQ(static_cast<int>(PlaneSide::Front), 1);
    EXPECT_EQ(static_cast<int>(PlaneSide::OnPlane), 2);
}

TEST(Plane, ClassifyAddsTheDistanceTerm) {
    const Plane p = planeOf(Vec(0, 1, 0), -2.0f);
    EXPECT_EQ(p.classify(Vec(0, 2.001f, 0)), PlaneSide::Front);
    EXPECT_EQ(p.classify(Vec(0, 1.999f, 0)), PlaneSide::Behind);
    EXPECT_EQ(p.classify(Vec(5, 2, 5)), PlaneSide::OnPlane);
    EXPECT_EQ(p.signedDistance(Vec(0, 5, 0)), 3.0f);
}

TEST(Plane, IntersectGivesTheLineParameterOutsideZeroToOneToo) {
    const Plane p = planeOf(Vec(0, 0, 1), -1.0f); // z = 1
    struct Case {
        Vec from, to;
        float t;
    };
    // t = -(normal . from + d) / (normal . (to - from)). From z = 3 to z = 5 this is -(3 - 1) / 2
    // = -1: the plane lies before the start.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 4}, 0.25f},
        {{3, 3, 3}, {3, 3, 5}, -1.0f},
        {{0, 0, -1}, {1, 1, 0}, 2.0f},
        {{0, 0, 2}, {0, 0, 0}, 0.5f},
    };
    for (const Case& c : cases) {
        Line l;
        l.set(c.from, c.to);
        float t = 99.0f;
        ASSERT_TRUE(p.intersect(l, t));
        EXPECT_EQ(t, c.t);
    }
}

TEST(Plane, IntersectOfAParallelLineFailsAndLeavesT) {
    const Plane p = planeOf(Vec(0, 0, 1), 0.0f);
    const Vec ends[][2] = {{{0, 0, 1}, {5, 3, 1}},         // parallel
                           {{0, 0, 1}, {1, 0, 1.000005f}}, // denominator below 0.00001
                           {{2, 2, 0}, {2, 2, 0}}};        // zero length
    for (const auto& e : ends) {
        Line l;
        l.set(e[0], e[1]);
        float t = -7.0f;
        EXPECT_FALSE(p.intersect(l, t));
        EXPECT_EQ(t, -7.0f);
    }
    // Here the denominator is about 0.0001, ten times the tolerance, so the line counts as
    // crossing, at a t near -10000.
    Line steep;
    steep.set(Vec(0, 0, 1), Vec(1, 0, 1.0001f));
    float t = -7.0f;
    EXPECT_TRUE(p.intersect(steep, t));
}

TEST(Plane, ClearResetsNormalAndDistance) {
    Plane p = planeOf(Vec(0, 1, 0), 3.0f);
    p.clear();
    EXPECT_EQ(p.normal.y, 0.0f);
    EXPECT_EQ(p.d, 0.0f);
}

TEST(Line, SetKeepsStartAndUnnormalisedDirection) {
    Line l;
    l.set(Vec(1, 2, 3), Vec(3, 6, 3));
    EXPECT_EQ(l.origin.x, 1.0f);
    EXPECT_EQ(l.direction.x, 2.0f);
    EXPECT_EQ(l.direction.y, 4.0f);
    EXPECT_EQ(l.direction.z, 0.0f);

    Vec out;
    l.pointAt(0.5f, out);
    EXPECT_EQ(out.x, 2.0f);
    EXPECT_EQ(out.y, 4.0f);
    EXPECT_EQ(out.z, 3.0f);

    // evaluate returns a reference to the line's own point member, so the next call overwrites
    // what end refers to. pointAt writes into the caller's vector instead.
    const Vec& end = l.evaluate(1.0f);
    EXPECT_EQ(&end, &l.point);
    EXPECT_EQ(l.point.x, 3.0f);
    EXPECT_EQ(l.point.y, 6.0f);
    EXPECT_EQ(l.evaluate(-1.0f).x, -1.0f);
}

} // namespace
} // namespace quarnel
