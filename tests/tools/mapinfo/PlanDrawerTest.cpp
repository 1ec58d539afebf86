/*
 * Plans are tested as a reader of the SVG would see them: a level or a source is written to a
 * file, a LevelInspector reads it and draws its plan, and an SvgDocument parses the result. The
 * tests then look up elements by class, such as zone, problem or band, and check their data
 * attributes and tooltips instead of comparing the text of the drawing. Renaming a class or
 * attribute in the drawing therefore breaks tests here. The last test needs no file and checks the
 * arithmetic of a light's reach directly.
 */
#include "mapinfo/PlanDrawer.h"

#include "SvgDocument.h"
#include "levelfile/MapWriter.h"
#include "mapinfo/LevelInspector.h"
#include "support/SampleLevels.h"
#include "support/TempDir.h"
#include "support/TestLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace quarnel::tools {
namespace {

// Carries the way from a level to its parsed plan, together with the searches that several tests
// share.
class PlanDrawerTest : public ::testing::Test {
protected:
    test::TempDir dir;

    std::string write(const std::string& name, const std::string& text) {
        std::string path = dir.file(name);
        // The stream writes the string by its length, so zero bytes do not end it, and binary mode
        // leaves line ends alone; the overload for levels depends on both.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Turns the level into the bytes of a level file and passes them on as a string, so both kinds
    // of input are written by the same code.
    std::string write(const std::string& name, const LevelData& level) {
        const std::vector<std::uint8_t> bytes = test::bytesOf(level);
        return write(name, std::string(bytes.begin(), bytes.end()));
    }
    // The plan of the level at path, parsed; the test fails when it is not well-formed SVG.
    std::unique_ptr<test::SvgDocument> plan(const std::string& path) {
        LevelInspector inspector;
        // The result is dropped, so a test that needs the level to have loaded must see that in
        // the content of the plan.
        inspector.inspect(path);
        auto svg = std::make_unique<test::SvgDocument>(inspector.plan());
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failure is recorded
        // and the document still goes back to the caller.
        EXPECT_TRUE(svg->ok()) << svg->why();
        return svg;
    }
    // Collects the ids into a set, so a zone drawn by several elements counts once and the order
    // of drawing does not matter.
    static std::set<std::string> zoneIds(const test::SvgDocument& svg) {
        std::set<std::string> ids;
        for (const test::SvgElement* zone : svg.top().withClass("zone")) {
            ids.insert(zone->attribute("data-zone"));
        }
        return ids;
    }
    // The problem marks whose tooltip contains text.
    static std::vector<const test::SvgElement*> problemsSaying(const test::SvgDocument& svg,
                                                               const std::string& text) {
        // The pointers lead into the tree that svg owns, so the document has to outlive the
        // result; the tests keep it in a local variable for that reason.
        std::vector<const test::SvgElement*> found;
        for (const test::SvgElement* mark : svg.top().withClass("problem")) {
            if (mark->title().find(text) != std::string::npos) {
                found.push_back(mark);
            }
        }
        return found;
    }
};

// Two rooms side by side joined by a doorway, a light in the first, the camera in the second
// looking along -x; a third room far away that nothing leads to, and a fourth that overlaps the
// first.
const char* const Rooms = R"(
[[textures]]
name = "stone"
generator = "bricks"
size = [64, 64]

[[materials]]
name = "nothing"
textures = ["stone"]

[[materials]]
name = "stone"
textures = ["stone"]

[[zones]]
name = "west"
box = [0, 0, 400, 400]
ceiling = 200
material = "stone"
lighting = { ambient = 0.2, directional = 0.1, point = 0.7 }
lights = [{ position = [200, 150, 200], radius = 500 }]

[[zones]]
name = "east"
box = [400, 0, 800, 400]
ceiling = 200
material = "stone"

[[openings]]
zones = ["west", "east"]
at = [400, 200]
width = 100
height = 150

[[zones]]
name = "island"
box = [2000, 0, 2200, 200]
ceiling = 200
material = "stone"

[camera]
zone = "east"
position = [600, 200]
eye_height = 64
yaw = 90
)";

TEST_F(PlanDrawerTest, EveryZoneOfALevelIsDrawnWithItsId) {
    struct Case {
        const char* name;
        LevelData level;
    };
    const Case cases[] = {{"minimal", LevelData::minimal()},
                          {"full", test::fullLevel()},
                          {"halls of five", samples::halls(5)},
                          {"portal cycle", samples::portalCycle()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected ids come from the level itself, so the comparison finds a zone that was
        // left out as well as one that should not be there.
        std::set<std::string> expected;
        for (const ZoneRecord& zone : c.level.zones) {
            expected.insert(std::to_string(zone.id));
        }
        const auto svg = plan(write(std::string(c.name) + ".dat", c.level));
        EXPECT_EQ(zoneIds(*svg), expected);
        EXPECT_FALSE(svg->top().withClass("floor").empty());
        EXPECT_FALSE(svg->top().withClass("wall").empty());
        EXPECT_FALSE(svg->top().withClass("scale-bar").empty());
        EXPECT_FALSE(svg->top().withClass("legend").empty());
    }
}

TEST_F(PlanDrawerTest, TheCameraStandsWhereTheLevelPutsItLookingAlongItsHeading) {
    LevelData level = test::fullLevel();
    level.camera.position = {-100.0, 64.0, 50.0};
    level.camera.heading = {0.0, 0.0, -1.0};
    const auto svg = plan(write("camera.dat", level));
    const auto cameras = svg->top().withClass("camera-view");
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(cameras[0]->attribute("data-x"), "-100.0");
    EXPECT_EQ(cameras[0]->attribute("data-z"), "50.0");
    // The angle agrees with atan2(z, x) in degrees: atan2(-1, 0) is -90.
    EXPECT_EQ(cameras[0]->attribute("data-heading"), "-90.0");
    EXPECT_FALSE(cameras[0]->withClass("cone").empty());
}

TEST_F(PlanDrawerTest, AZoneNoPortalReachesIsRedWithItsMessage) {
    LevelData level = test::fullLevel();
    // The id 7 does not follow on from the level's other ids, so a plan that showed a position in
    // the list in place of the id would fail.
    level.zones.push_back(ZoneRecord::box(7, {5000.0, 0.0, 0.0}, {5200.0, 200.0, 200.0}, 0));
    const auto svg = plan(write("unreached.dat", level));
    const auto marks = problemsSaying(*svg, "zone 7 is reached by no portal");
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_FALSE(marks[0]->withClass("problem-zone").empty());
    // The mark does not replace the zone, which must still be drawn.
    EXPECT_EQ(zoneIds(*svg).count("7"), 1u);
}

TEST_F(PlanDrawerTest, ALevelFilesOverlappingRoomsAreRedWithTheMessage) {
    // A second room over the minimal level's, at the same heights; a third right above it only
    // touches its ceiling and overlaps nothing.
    LevelData level = LevelData::minimal();
    level.zones.push_back(ZoneRecord::box(2, {0.0, 0.0, 0.0}, {512.0, 256.0, 512.0}, 0));
    level.zones.push_back(ZoneRecord::box(3, {-256.0, 256.0, -256.0}, {256.0, 512.0, 256.0}, 0));
    const auto svg = plan(write("overlap.dat", level));
    const auto marks = problemsSaying(*svg, "overlaps zone");
    // Zones 1 and 2 share the square from 0 to 256 in x and z, and 256 * 256 = 65536. Zone 3 lies
    // over both in plan but starts at height 256, where they end, so counting mere contact as
    // overlap would give more than one mark.
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0]->title(),
              "zone 2 overlaps zone 1 by 65536 square units of floor; rooms may share a wall, "
              "not space");
    EXPECT_FALSE(marks[0]->withClass("problem-zone").empty());
}

TEST_F(PlanDrawerTest, ASourcesPlanNamesItsZonesAndShowsTheCompilersWarningsInPlace) {
    std::string text = Rooms;
    // A new [[zones]] header may follow the camera table that ends Rooms, as it starts another
    // entry of the zones array. The box runs from 300 to 500 in both directions and so covers a
    // corner of west and one of east, 100 by 100 each.
    text += R"(
[[zones]]
name = "overlap"
box = [300, 300, 500, 500]
ceiling = 200
material = "stone"
)";
    const auto svg = plan(write("rooms.toml", text));
    std::set<std::string> names;
    for (const test::SvgElement* zone : svg->top().withClass("zone")) {
        names.insert(zone->attribute("data-name"));
    }
    EXPECT_EQ(names, (std::set<std::string>{"west", "east", "island", "overlap"}));
    const auto overlaps = problemsSaying(*svg, "overlaps zone");
    // The new room overlaps two others, so the test asks for at least one mark and sets no exact
    // number.
    ASSERT_FALSE(overlaps.empty());
    EXPECT_FALSE(overlaps[0]->withClass("problem-zone").empty());
    const auto unreached = problemsSaying(*svg, "island");
    EXPECT_FALSE(unreached.empty());
    EXPECT_FALSE(svg->top().withClass("portal").empty());
    const auto lights = svg->top().withClass("light-source");
    // West has the one light of the source; its tooltip gives the position with one decimal.
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_NE(lights[0]->title().find("(200.0, 150.0, 200.0)"), std::string::npos) << lights[0]->title();
}

TEST_F(PlanDrawerTest, RoomsAboveOneAnotherAreDrawnInBandsOfTheirOwn) {
    LevelData level = LevelData::minimal();
    level.zones.push_back(ZoneRecord::box(2, {-256.0, 256.0, -256.0}, {256.0, 512.0, 256.0}, 0));
    // This room reaches from 100 to 400, across the height of 256 where the first storey ends and
    // the second begins.
    level.zones.push_back(ZoneRecord::box(3, {300.0, 100.0, -256.0}, {600.0, 400.0, 256.0}, 0));
    const auto svg = plan(write("storeys.dat", level));
    const auto bands = svg->top().withClass("band");
    ASSERT_EQ(bands.size(), 1u); // zone 3 spans both storeys: one band
    // Without zone 3 the rooms merely touch at 256, which is enough to part them into bands
    // starting at 0 and 256.
    level.zones.pop_back();
    const auto split = plan(write("storeys2.dat", level));
    const auto two = split->top().withClass("band");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0]->attribute("data-low"), "0.0");
    EXPECT_EQ(two[1]->attribute("data-low"), "256.0");
    EXPECT_EQ(zoneIds(*split), (std::set<std::string>{"1", "2"}));
}

TEST_F(PlanDrawerTest, CornersAtNoFinitePlaceAreLeftOutAndThePlanStaysWellFormed) {
    // The last value is finite as a double but far beyond the range of a float, about 3.4e38, so a
    // check made before narrowing would let it through.
    for (double bad : {std::nan(""), HUGE_VAL, -1e300}) {
        SCOPED_TRACE(bad);
        LevelData level = test::fullLevel();
        level.zones[0].tiles[0].vertices[0].x = bad;
        level.camera.position.z = bad;
        const auto svg = plan(write("bad.dat", level));
        std::vector<const test::SvgElement*> numbers;
        svg->top().collect(
            [](const test::SvgElement& e) {
                // Looks through the attributes of an element for numbers printed as nan or inf,
                // and collects the element at the first one found.
                for (const auto& [key, value] : e.attributes) {
                    if (value.find("nan") != std::string::npos || value.find("inf") != std::string::npos) {
                        return true;
                    }
                }
                return false;
            },
            numbers);
        EXPECT_TRUE(numbers.empty());
        // One bad corner may cost the plan that corner, but not the zone it belongs to.
        EXPECT_EQ(zoneIds(*svg).size(), level.zones.size());
    }
}

TEST(PlanReach, ALightReachesWhereItsAttenuationFallsBelowHalfALevel) {
    struct Case {
        float weight, linear, quadratic;
        // Two results are not distances to a crossing: -1 when the light never falls low enough,
        // and 0 when it is too weak from the start.
        double reach;
    };
    // The sum 1/weight + linear * d + quadratic * d^2 is solved for 510. A weight of 0.5 gives the
    // 2 in the second case, so d is the root of 508, about 22.5; a weight of 0.001 starts at 1000,
    // already past 510.
    const Case cases[] = {
        {1.0f, 1.0f, 0.0f, 509.0},            // 1 + d = 510
        {0.5f, 0.0f, 1.0f, std::sqrt(508.0)}, // 2 + d^2 = 510
        {1.0f, 0.0f, 0.0f, -1.0},             // never falls
        {0.001f, 1.0f, 0.0f, 0.0},            // 1000 at the light already: no light at all
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(PlanDrawer::reach(c.weight, c.linear, c.quadratic), c.reach, 1e-6) << c.weight;
    }
}

} // namespace
} // namespace quarnel::tools
