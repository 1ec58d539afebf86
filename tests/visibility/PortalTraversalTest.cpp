// The portal traversal on small worlds built in memory: the order of the collected tiles, facing,
// narrowing, missing zones, animated tiles, and the guards against cycles and hostile levels.
#include "visibility/PortalTraversal.h"

#include "animation/AnimationManager.h"
#include "base/Logging.h"
#include "support/LogCapture.h"
#include "support/ParamName.h"
#include "visibility/TestTiles.h"
#include "world/Map.h"
#include "world/Zone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace quarnel {
namespace {

using test::makeTile;
using test::portal;
using test::square;

// The eye at the origin of world space looking along +z: the view matrices stay the identity unless
// a test moves them.
class PortalTraversalTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test bodies use both without checking, so a missing one has to stop the test here.
        ASSERT_NE(map, nullptr);
        ASSERT_NE(animations, nullptr);
    }
    void TearDown() override { Logging::instance()->setDebugEnabled(false); }

    // The map holds its zones by pointer, so the reference returned stays valid while later calls
    // make the list grow.
    Zone& zone(int id) {
        map->zones.push_back(std::make_unique<Zone>());
        map->zones.back()->id = id;
        return *map->zones.back();
    }
    // The zone takes over the tile. The raw pointer returned serves as its identity when a test
    // compares the collected list, and stays valid as long as the map.
    Tile* add(Zone& z, std::unique_ptr<Tile> tile) {
        z.tiles.push_back(std::move(tile));
        return z.tiles.back().get();
    }
    // The list is emptied first so that a test can run several frames. The frame is built anew
    // each time from the fixture's matrices, which a test may change before the call.
    void run(int zoneId) {
        visible.clear();
        TraversalFrame frame{*map, animations.get(), translation, yaw, pitch, placement, 640, 400, visible};
        traversal.renderZone(frame, zoneId, view);
    }

    // The fixture takes ownership of what instance() returns and deletes it after the test, so
    // zones and animations do not carry over. The logger is used through a plain pointer and is
    // not deleted here.
    std::unique_ptr<Map> map{Map::instance()};
    std::unique_ptr<AnimationManager> animations{AnimationManager::instance()};
    Matrix translation;
    Matrix yaw;
    Matrix pitch;
    Matrix placement;
    std::vector<Tile*> visible;
    const Frustum view{640, 400};
    PortalTraversal traversal;
};

TEST_F(PortalTraversalTest, UnknownStartZoneCollectsNothing) {
    add(zone(1), square(0, 0, 300, 10));
    run(7);
    EXPECT_TRUE(visible.empty());
    EXPECT_EQ(traversal.zoneVisits(), 0);
    EXPECT_EQ(traversal.tilesTested(), 0);
}

TEST_F(PortalTraversalTest, CollectsDepthFirstWithThePortalAfterTheZoneBehindIt) {
    Zone& first = zone(1);
    Zone& second = zone(2);
    Zone& third = zone(3);
    Tile* w1 = add(first, square(-120, 0, 300, 10));
    Tile* p12 = add(first, portal(0, 0, 100, 50, 2));
    Tile* w2 = add(first, square(120, 0, 300, 10));
    Tile* x1 = add(second, square(0, 0, 300, 20));
    Tile* p23 = add(second, portal(0, 0, 200, 40, 3));
    // The first portal, 50 to each side at depth 100, opens to 150 at depth 300. This tile spans
    // 155 to 165: inside the view's 173, but outside what the portal shows.
    add(second, square(160, 0, 300, 5));       // in the view, outside the first portal
    add(second, square(0, 0, 300, 20, false)); // faces away from the eye
    Tile* z1 = add(third, square(0, 0, 300, 10));

    run(1);
    // Zone 1 gives w1, then p12 leads into zone 2, which gives x1, then p23 leads into zone 3,
    // which gives z1. On the way back each portal is appended after everything behind it, and w2
    // follows last.
    EXPECT_EQ(visible, (std::vector<Tile*>{w1, x1, z1, p23, p12, w2}));
    EXPECT_EQ(traversal.zoneVisits(), 3);
    EXPECT_EQ(traversal.deepestChain(), 3);
    // Rejected tiles count as tested too: 3 in the first zone, 4 in the second and 1 in the third.
    EXPECT_EQ(traversal.tilesTested(), 8);
}

TEST_F(PortalTraversalTest, PortalFacingAwayIsNeitherFollowedNorAppended) {
    add(zone(1), square(0, 0, 100, 50, false, TileKind::Portal, 2));
    add(zone(2), square(0, 0, 300, 20));
    run(1);
    EXPECT_TRUE(visible.empty());
    EXPECT_EQ(traversal.zoneVisits(), 1);
}

TEST_F(PortalTraversalTest, ZoneSeenThroughTwoPortalsIsCollectedTwice) {
    Zone& first = zone(1);
    Tile* left = add(first, portal(-30, 0, 100, 20, 2));
    Tile* right = add(first, portal(30, 0, 100, 20, 2));
    // The portals show x from 10 to 50 on either side at depth 100, so 30 to 150 at this wall's
    // depth. The wall reaches 200 each way and is seen through both. It is listed twice, as
    // nothing merges the two views.
    Tile* wall = add(zone(2), square(0, 0, 300, 200));
    run(1);
    EXPECT_EQ(visible, (std::vector<Tile*>{wall, left, wall, right}));
    EXPECT_EQ(traversal.zoneVisits(), 3);
}

TEST_F(PortalTraversalTest, PortalIntoAMissingZoneIsStillAppended) {
    Zone& first = zone(1);
    Tile* p = add(first, portal(0, 0, 100, 50, 99));
    Tile* w = add(first, square(0, 0, 300, 10));
    run(1);
    EXPECT_EQ(visible, (std::vector<Tile*>{p, w}));
    // Looking up the missing zone does not count as a visit.
    EXPECT_EQ(traversal.zoneVisits(), 1);
}

// The zone with id -1 is found and its tiles are collected, but its portal is only appended,
// although zone 2 exists.
TEST_F(PortalTraversalTest, StartZoneWithIdMinusOneFollowsNoPortal) {
    Tile* p = add(zone(-1), portal(0, 0, 100, 50, 2));
    add(zone(2), square(0, 0, 300, 20));
    run(-1);
    EXPECT_EQ(visible, (std::vector<Tile*>{p}));
    EXPECT_EQ(traversal.zoneVisits(), 1);
}

TEST_F(PortalTraversalTest, SkippedNarrowingLooksOnWithTheFullView) {
    // The portal's top edge is 0.5 long, so the zone behind it is seen through the whole view.
    Tile* p = add(zone(1),
                  makeTile({Vec(-50, -50, 300), Vec(-0.25f, 50, 300), Vec(0.25f, 50, 300), Vec(50, -50, 300)},
                           TileKind::Portal, 2));
    // Narrowed to the portal, the view would reach only about 33 to each side at depth 400 and y =
    // 0, so this tile at 155 to 165 is collected only because the whole view was kept.
    Tile* aside = add(zone(2), square(160, 0, 400, 5));
    Logging::instance()->setDebugEnabled(true);
    test::LogCapture log;
    run(1);
    EXPECT_EQ(visible, (std::vector<Tile*>{aside, p}));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"DEBUG: Portalfrustum skipped len=0.500000"});
}

struct PlacementCase {
    const char* name;
    // A tile is placed by the animation whose kind equals its animation id. Separate fields allow
    // a case where nothing matches, and one where both are -1 and still nothing is placed.
    int tileAnimation;
    int animationKind;
    float angles[3];
    Vec pivot;
    Vec displacement;
    Vec viewShift; // translation of the view
    // Expected working vertex for stored vertex (x, y, z).
    Vec (*expected)(const Vec&);
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class AnimatedTileTest : public PortalTraversalTest, public ::testing::WithParamInterface<PlacementCase> {};

constexpr float quarterTurn = static_cast<float>(std::numbers::pi / 2.0);

// Each formula can be traced with (10, 5, 30). The quarter turn about y gives (30, 5, -10), and
// the displacement makes it (30, 5, 90). With pivot (0, 0, 50) the vertex first becomes (10, 5,
// -20), turns to (-20, 5, -10) and ends at (-20, 5, 40). In the three-turn case the steps are (10,
// -30, 5), (5, -30, -10) and (30, 5, -10); another order gives another result. A pivot without a
// turn cancels out.
const PlacementCase placementCases[] = {
    {"quarter turn about y, then 100 along z",
     5,
     5,
     {0, quarterTurn, 0},
     Vec(),
     Vec(0, 0, 100),
     Vec(),
     [](const Vec& v) { return Vec(v.z, v.y, 100 - v.x); }},
    {"the view transform comes after the placement",
     5,
     5,
     {0, quarterTurn, 0},
     Vec(),
     Vec(0, 0, 100),
     Vec(0, 0, -100),
     [](const Vec& v) { return Vec(v.z, v.y, -v.x); }},
    {"quarter turn about a pivot",
     5,
     5,
     {0, quarterTurn, 0},
     Vec(0, 0, 50),
     Vec(),
     Vec(),
     [](const Vec& v) { return Vec(v.z - 50, v.y, 50 - v.x); }},
    {"x, then y, then z",
     5,
     5,
     {quarterTurn, quarterTurn, quarterTurn},
     Vec(),
     Vec(),
     Vec(),
     [](const Vec& v) { return Vec(v.z, v.y, -v.x); }},
    {"displacement only",
     5,
     5,
     {0, 0, 0},
     Vec(7, 0, 0),
     Vec(1, 2, 3),
     Vec(),
     [](const Vec& v) { return Vec(v.x + 1, v.y + 2, v.z + 3); }},
    {"animation id -1 is never placed",
     -1,
     -1,
     {0, quarterTurn, 0},
     Vec(),
     Vec(0, 0, 100),
     Vec(),
     [](const Vec& v) { return v; }},
    {"an id no animation has",
     6,
     5,
     {0, quarterTurn, 0},
     Vec(),
     Vec(0, 0, 100),
     Vec(),
     [](const Vec& v) { return v; }},
};

TEST_P(AnimatedTileTest, PlacesTheWorkingVerticesBeforeTheViewTransform) {
    const PlacementCase& c = GetParam();
    auto animation = std::make_unique<Animation>();
    animation->kind = c.animationKind;
    animation->angles = {c.angles[0], c.angles[1], c.angles[2]};
    animation->pivot = c.pivot;
    animation->displacement = c.displacement;
    animations->animations.push_back(std::move(animation));
    translation.setTranslation(c.viewShift);

    Tile* tile = add(zone(1), makeTile({Vec(10, 0, 0), Vec(10, 5, 30), Vec(20, 5, 30), Vec(20, 0, 0)}));
    tile->animationId = c.tileAnimation;
    run(1);
    // The bound is inclusive because the closing copy of the first vertex must move too. The
    // expected values come from the stored vertices, which keep the unplaced shape from frame to
    // frame.
    for (int i = 0; i <= tile->vertexCount; ++i) {
        Vec want = c.expected(tile->vertices[i]);
        const Vertex& got = tile->workVertices[i];
        EXPECT_NEAR(got.x, want.x, 1e-4) << c.name << " vertex " << i;
        EXPECT_NEAR(got.y, want.y, 1e-4) << c.name << " vertex " << i;
        EXPECT_NEAR(got.z, want.z, 1e-4) << c.name << " vertex " << i;
    }
    // The plane follows the moved vertices.
    Plane moved;
    // The order 0, 2, 1 decides which way the normal points. With 0, 1, 2 it would be reversed and
    // the exact comparison would fail.
    moved.fromPoints(tile->workVertices[0], tile->workVertices[2], tile->workVertices[1]);
    EXPECT_EQ(tile->normal.x, moved.normal.x) << c.name;
    EXPECT_EQ(tile->d, moved.d) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Placements, AnimatedTileTest, ::testing::ValuesIn(placementCases),
                         [](const ::testing::TestParamInfo<PlacementCase>& info) {
                             return test::paramName(info.param.name);
                         });

// Portals that each fill the whole view do not narrow it, so the two zones keep seeing each other;
// the portal back into the first zone, which is on the chain already, is appended but not followed.
TEST_F(PortalTraversalTest, CycleThroughPortalsThatDoNotNarrowEndsAtAZoneOnTheChain) {
    Zone& a = zone(1);
    Zone& b = zone(2);
    Tile* wa = add(a, square(0, 0, 300, 10));
    Tile* pa = add(a, portal(0, 0, 100, 1000, 2));
    Tile* wb = add(b, square(0, 0, 400, 10));
    Tile* pb = add(b, portal(0, 0, 200, 1000, 1));
    run(1);
    // Both portals are cut to the view's border, so neither narrows it. Inside zone 2 the portal
    // back to zone 1 is appended at once, and pa follows when zone 2 is done. It is the chain that
    // ends this, not the visit budget, as the last check shows.
    EXPECT_EQ(visible, (std::vector<Tile*>{wa, wb, pb, pa}));
    EXPECT_EQ(traversal.zoneVisits(), 2);
    EXPECT_EQ(traversal.deepestChain(), 2);
    EXPECT_FALSE(traversal.budgetExhausted());
}

TEST_F(PortalTraversalTest, RingOfSkippedNarrowingsGoesRoundOnce) {
    constexpr int ringSize = 4;
    std::vector<Tile*> walls;
    std::vector<Tile*> portals;
    for (int id = 1; id <= ringSize; ++id) {
        Zone& z = zone(id);
        walls.push_back(add(z, square(0, 0, 400, 10)));
        // id % ringSize + 1 leads 1 to 2, 2 to 3, 3 to 4, and 4 back to 1, closing the ring.
        portals.push_back(add(
            z, makeTile({Vec(-50, -50, 300), Vec(-0.25f, 50, 300), Vec(0.25f, 50, 300), Vec(50, -50, 300)},
                        TileKind::Portal, id % ringSize + 1)));
    }
    run(1);
    // Walls are collected on the way in, from zone 1 to 4, and portals on the way out, from 4 to
    // 1. The last zone's portal is among them although it is not followed.
    std::vector<Tile*> expected = walls;
    for (int i = ringSize - 1; i >= 0; --i) {
        expected.push_back(portals[i]);
    }
    EXPECT_EQ(visible, expected);
    EXPECT_EQ(traversal.zoneVisits(), ringSize);
}

// Stacked view-filling portals between two zones: each is followed once from the first zone, and
// none back, however many there are (each chain of distinct portals used to be a visit of its own).
TEST_F(PortalTraversalTest, StackedPortalsBetweenTwoZonesAreFollowedOnce) {
    constexpr int portalsEachWay = 8;
    Zone& a = zone(1);
    Zone& b = zone(2);
    for (int i = 0; i < portalsEachWay; ++i) {
        add(a, portal(0, 0, 100, 1000, 2));
        add(b, portal(0, 0, 200, 1000, 1));
    }
    run(1);
    EXPECT_EQ(traversal.zoneVisits(), 1 + portalsEachWay);
    EXPECT_EQ(traversal.deepestChain(), 2);
    // Each of the 8 visits to the second zone appends its 8 portals, and the portal that led there
    // follows: 8 * 8 + 8 = 72, which is 8 * 9.
    EXPECT_EQ(visible.size(), static_cast<std::size_t>(portalsEachWay * (portalsEachWay + 1)));
}

TEST_F(PortalTraversalTest, BranchingPortalsStopAtTheVisitBudget) {
    // Every zone has a view-filling portal into every other: the chains of distinct zones from the
    // first number 7! x e (about 13700), so only the budget ends the frame.
    constexpr int zoneCount = 8;
    for (int id = 1; id <= zoneCount; ++id) {
        Zone& z = zone(id);
        for (int target = 1; target <= zoneCount; ++target) {
            if (target != id) {
                add(z, portal(0, 0, 100.0f + id, 1000, target));
            }
        }
    }
    Logging::instance()->setDebugEnabled(true);
    test::LogCapture log;
    run(1);
    const int budget = PortalTraversal::visitBudget(*map);
    EXPECT_EQ(budget, PortalTraversal::MinVisitBudget);
    EXPECT_EQ(traversal.zoneVisits(), budget);
    EXPECT_TRUE(traversal.budgetExhausted());
    // A zone already on the chain is not entered again, so a chain cannot be longer than the
    // number of zones, even when the budget ends the frame.
    EXPECT_LE(traversal.deepestChain(), zoneCount);
    // Every visit appends at most its zone's tiles and the portal that led into it.
    EXPECT_LE(visible.size(), static_cast<std::size_t>(zoneCount * budget));
    // One line for the whole frame: the message must not be repeated while the open chain unwinds.
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"DEBUG: Portal traversal stopped after 1024 zone visits"});

    // The next frame starts afresh.
    run(1);
    // The count begins at zero again, so the second frame has the same budget as the first and is
    // not cut off at once.
    EXPECT_EQ(traversal.zoneVisits(), budget);
}

TEST(PortalTraversalBudgetTest, GrowsWithTheNumberOfZones) {
    std::unique_ptr<Map> map{Map::instance()};
    // A map without zones still gets the minimum, so small levels are not limited by their zone
    // count.
    EXPECT_EQ(PortalTraversal::visitBudget(*map), PortalTraversal::MinVisitBudget);
    for (int i = 0; i < 100; ++i) {
        map->zones.push_back(std::make_unique<Zone>());
    }
    EXPECT_EQ(PortalTraversal::visitBudget(*map), 100 * PortalTraversal::VisitsPerZone);
}

class HostileCoordinateTest : public PortalTraversalTest, public ::testing::WithParamInterface<float> {};

TEST_P(HostileCoordinateTest, TraversalEndsWithinItsBounds) {
    const float bad = GetParam();
    constexpr int portalsEachWay = 3;
    animations->animations.push_back(std::make_unique<Animation>());
    animations->animations.back()->kind = 9;
    animations->animations.back()->angles = {bad, bad, bad};
    animations->animations.back()->pivot = Vec(bad, bad, bad);
    for (int id = 1; id <= 2; ++id) {
        Zone& z = zone(id);
        for (int i = 0; i < portalsEachWay; ++i) {
            // 3 - id sends zone 1 to zone 2 and zone 2 to zone 1, so the bad portals also form
            // cycles.
            Tile* p = add(z, portal(0, 0, 100.0f * id, 1000, 3 - id));
            // Each round spoils a different vertex. The closing vertex is then copied from the
            // first again, since in round 0 it would otherwise keep the old value and leave the
            // outline open.
            p->vertices[i].set(bad, bad, bad);
            p->vertices[p->vertexCount].assign(p->vertices[0]);
            Tile* q = add(z, portal(0, 0, 100.0f * id, 1000, 3 - id));
            // Matches the kind set above, so this portal has sound stored vertices but is placed
            // with bad angles and a bad pivot.
            q->animationId = 9;
        }
        add(z, square(0, 0, 300, 10))->vertices[1].z = bad;
    }
    run(1);
    EXPECT_GE(traversal.zoneVisits(), 1);
    EXPECT_LE(traversal.zoneVisits(), PortalTraversal::visitBudget(*map));
    // The two zones hold 2 * 2 * 3 = 12 portals, so a chain that used each of them once after the
    // start zone would be 13 deep.
    EXPECT_LE(traversal.deepestChain(), 4 * portalsEachWay + 1);
    // Three portals with a bad vertex, three animated ones and one wall. No visit can append more
    // than these 7.
    const std::size_t tilesPerZone = 2 * portalsEachWay + 1;
    EXPECT_LE(visible.size(), tilesPerZone * static_cast<std::size_t>(traversal.zoneVisits()));
}

INSTANTIATE_TEST_SUITE_P(Values, HostileCoordinateTest,
                         ::testing::Values(std::numeric_limits<float>::quiet_NaN(),
                                           std::numeric_limits<float>::infinity(),
                                           -std::numeric_limits<float>::infinity(), 1e30f, -1e30f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return test::paramName(info.param);
                         });

} // namespace
} // namespace quarnel
