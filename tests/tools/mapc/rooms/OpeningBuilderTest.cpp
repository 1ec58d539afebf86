// The opening builder's own steps: finding the wall an opening or decal lies on, the heights an
// opening may take between two rooms, and the animation kinds a door brings with it.
#include "RoomPlans.h"

#include "mapc/core/Diagnostics.h"
#include "mapc/rooms/AnimationKinds.h"
#include "mapc/rooms/OpeningBuilder.h"

#include <gtest/gtest.h>

namespace quarnel::test {
namespace {

struct SpanCase {
    const char* name;
    mapc::V2 at;
    double width;
    bool found;
    std::size_t edge;  // when found
    const char* error; // a piece of the message when not
};

// Edges are numbered from the south wall, z = 0, then east and north. A span is centred on its
// point: width 128 at x = 64 runs from 0 to 128 and just fits, while width 48 at x = 16 would
// start at -8 and is refused. A point 0.3 off the wall still counts as on it.
TEST(OpeningBuilder, FindsTheWallASpanLiesOnOrSaysWhyNot) {
    const SpanCase cases[] = {
        {"south wall", {64, 0}, 32, true, 0, ""},
        {"east wall", {128, 40}, 48, true, 1, ""},
        {"near the wall", {64, 127.7}, 32, true, 2, ""},
        {"whole wall", {64, 0}, 128, true, 0, ""},
        {"past the end", {16, 0}, 48, false, 0, "runs past the end of the wall of zone 'room'"},
        {"in the middle", {64, 64}, 32, false, 0, "lies on no wall of zone 'room'"},
    };
    const mapc::ZonePlan room = boxZone("room", 1, 0, 0, 128, 128);
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so the error counts below belong to this case alone.
        mapc::Diagnostics diagnostics;
        mapc::FacePainter painter(squareTextures(), diagnostics);
        mapc::TileBudget budget;
        mapc::OpeningBuilder builder(painter, diagnostics, 100, {}, budget);
        mapc::WallSpan span;
        ASSERT_EQ(builder.findSpan(room, c.at, c.width, {"t.toml", 3, 1}, "opening", span), c.found);
        if (c.found) {
            EXPECT_EQ(span.edge, c.edge);
            // The ends must lie exactly the asked width apart, also when the point was a little
            // off the wall.
            EXPECT_NEAR(mapc::length(span.end2 - span.end1), c.width, 1e-9);
            // The outward normal points away from the room's centre.
            EXPECT_GT(mapc::dot(span.away, span.end1 - mapc::V3{64, 0, 64}), 0.0);
            EXPECT_EQ(diagnostics.getErrorCount(), 0);
        } else {
            ASSERT_EQ(diagnostics.getErrorCount(), 1);
            EXPECT_NE(diagnostics.format().find(c.error), std::string::npos) << diagnostics.format();
        }
    }
}

// A plan with only a name has no outline to search. The word passed in, here "decal", opens the
// message, so the author of a level sees which item is meant.
TEST(OpeningBuilder, AZoneWithoutWallsHasNoSpan) {
    mapc::Diagnostics diagnostics;
    mapc::FacePainter painter(squareTextures(), diagnostics);
    mapc::TileBudget budget;
    mapc::OpeningBuilder builder(painter, diagnostics, 100, {}, budget);
    mapc::ZonePlan raw;
    raw.name = "raw";
    mapc::WallSpan span;
    EXPECT_FALSE(builder.findSpan(raw, {0, 0}, 16, {}, "decal", span));
    EXPECT_NE(diagnostics.format().find("decal needs walls, but zone 'raw' has no box or polygon"),
              std::string::npos);
}

// wantBottom and wantTop are compared only when fits is true, and error only when it is false.
struct HeightCase {
    const char* name;
    double floorA, floorB;
    bool bottomGiven;
    double bottom;
    double height;
    bool fits;
    double wantBottom, wantTop;
    const char* error;
};

// The ceilings are 128 for room a and 160 for room b, so a's is the one that limits. Without a
// given bottom the opening stands on the higher floor: floors 0 and 24 with height 64 give 24 to
// 88. A given bottom of 40 gives 40 to 104, but 10 is refused because it is under the floor at 24.
// A height of 200 passes the ceiling at 128, and a height of 0 leaves no opening.
TEST(OpeningBuilder, AnOpeningStandsOnTheHigherFloorAndBelowBothCeilings) {
    const HeightCase cases[] = {
        {"level floors", 0, 0, false, 0, 64, true, 0, 64, ""},
        {"the higher floor", 0, 24, false, 0, 64, true, 24, 88, ""},
        {"a sill", 0, 0, true, 40, 64, true, 40, 104, ""},
        {"below a floor", 0, 24, true, 10, 64, false, 0, 0, "lies below the floor (24)"},
        {"through a ceiling", 0, 0, false, 0, 200, false, 0, 0, "rises above the ceiling (128) of zone 'a'"},
        {"no height", 0, 0, false, 0, 0, false, 0, 0, "needs a top above its bottom"},
    };
    for (const HeightCase& c : cases) {
        SCOPED_TRACE(c.name);
        const mapc::ZonePlan a = boxZone("a", 1, 0, 0, 128, 128, c.floorA, 128);
        const mapc::ZonePlan b = boxZone("b", 2, 128, 0, 256, 128, c.floorB, 160);
        mapc::OpeningPlan opening;
        opening.bottomGiven = c.bottomGiven;
        opening.bottom = c.bottom;
        opening.height = c.height;
        mapc::Diagnostics diagnostics;
        mapc::FacePainter painter(squareTextures(), diagnostics);
        mapc::TileBudget budget;
        mapc::OpeningBuilder builder(painter, diagnostics, 100, {}, budget);
        mapc::WallSpan span;
        // The span is found on a's east wall, x = 128, which b shares; heights needs it as an
        // argument.
        ASSERT_TRUE(builder.findSpan(a, {128, 64}, 32, {}, "opening", span));
        double floor = 0, bottom = 0, top = 0;
        ASSERT_EQ(builder.heights(a, b, opening, span, floor, bottom, top), c.fits) << diagnostics.format();
        if (c.fits) {
            // The floor is reported apart from the bottom: with the sill it stays 0 while the
            // bottom is 40.
            EXPECT_EQ(floor, std::max(c.floorA, c.floorB));
            EXPECT_EQ(bottom, c.wantBottom);
            EXPECT_EQ(top, c.wantTop);
        } else {
            EXPECT_NE(diagnostics.format().find(c.error), std::string::npos) << diagnostics.format();
        }
    }
}

// Looks through kinds 0 to 63 and tests those that link to others. Adding the same kind twice must
// leave one entry for it and one for each link, with the kind itself in front.
TEST(OpeningBuilder, AKindBringsTheKindsItLinksToOnce) {
    for (std::int32_t kind = 0; kind < 64; ++kind) {
        const mapc::AnimationKinds::Kind described = mapc::AnimationKinds::describe(kind);
        if (described.links.empty()) {
            continue;
        }
        SCOPED_TRACE(kind);
        std::vector<std::int32_t> kinds;
        mapc::OpeningBuilder::useKind(kind, kinds);
        mapc::OpeningBuilder::useKind(kind, kinds);
        ASSERT_FALSE(kinds.empty());
        EXPECT_EQ(kinds.front(), kind);
        for (std::int32_t link : described.links) {
            EXPECT_EQ(std::count(kinds.begin(), kinds.end(), link), 1);
        }
        // Also holds if a linked kind links back to this one.
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kind), 1);
    }
}

} // namespace
} // namespace quarnel::test
