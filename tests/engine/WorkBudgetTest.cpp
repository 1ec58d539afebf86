// Hostile levels whose start-up or frames would take minutes: the bake stops at its work budget and
// every frame at its tile, triangle and pixel budgets, while sound levels never reach them.
#include "CanvasFixture.h"

#include "base/VirtualTimeSource.h"
#include "engine/Canvas3D.h"
#include "engine/Engine.h"
#include "levelfile/LevelData.h"
#include "lighting/BakeBudget.h"
#include "lighting/LightMapBaker.h"
#include "lighting/SurfaceCache.h"
#include "raster/Renderer.h"
#include "support/HostileLevels.h"
#include "support/LogCapture.h"
#include "support/TestLevels.h"
#include "visibility/PortalTraversal.h"
#include "world/Map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>

namespace quarnel {
namespace {

// Ties the canvas fixture to a virtual clock and adds a count of the errors logged by one source,
// by which the tests check how often an exhausted budget is reported.
class WorkBudgetTest : public test::CanvasFixture {
protected:
    void SetUp() override { start(clock); }
    // This name hides the base class's frames, so the call has to be qualified to reach the
    // version that takes the clock.
    void frames(int count) { CanvasFixture::frames(clock, count); }
    // Counts only lines that begin with the source: rfind with position 0 can match nowhere but at
    // the start, so a source mentioned later in a message does not count.
    std::size_t reportsFrom(const test::LogCapture& log, const std::string& source) const {
        std::size_t count = 0;
        for (const std::string& line : log.errors()) {
            count += line.rfind("ERROR: " + source + ":", 0) == 0 ? 1 : 0;
        }
        return count;
    }

    VirtualTimeSource clock{1000};
};

TEST_F(WorkBudgetTest, HostileFramesStopAtTheirBudgetAndAreReportedOncePerLevel) {
    struct Case {
        const char* what;
        // A function rather than a finished level, so each level is built when its case runs and
        // released after loading, not held with all the others.
        std::function<LevelData()> level;
    };
    const Case cases[] = {
        {"fanned-out portals", [] { return test::portalFan(6, 17, 0); }},
        {"fanned-out portals and 2000 empty zones", [] { return test::portalFan(6, 17, 2000); }},
        {"1000 particles covering the picture", [] { return test::particleWall(1000); }},
        {"1000 tiles covering the picture", [] { return test::overlappingTiles(1000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, made before loading, so the counts below start from zero
        // for every level.
        test::LogCapture log;
        load(c.level());
        canvas->getEngine()->prepareLighting(); // as the hosts do after loading
        frames(5);
        const Engine& e = *canvas->getEngine();
        EXPECT_TRUE(e.isTruncated());
        const std::int64_t levelTiles = e.getMap()->tileCount();
        EXPECT_LE(e.getTraversal().tilesTested(), PortalTraversal::tileBudget(*e.getMap()));
        EXPECT_LE(e.getRenderer()->getTriangleCount(), Renderer::triangleBudget(levelTiles));
        // All five frames run under the same exhausted budgets, yet only one line may be logged.
        EXPECT_EQ(reportsFrom(log, "Engine::renderFrame"), 1u);
        canvas->getEngine()->prepareLighting(); // as after loading the next level
        frames(1);
        // prepareLighting lets the report come once more, so the sixth frame adds one: 1 + 1 = 2.
        EXPECT_EQ(reportsFrom(log, "Engine::renderFrame"), 2u);
    }
}

TEST_F(WorkBudgetTest, TheFanStopsAtItsTileBudgetInsteadOfTheVisitBudget) {
    load(test::portalFan(6, 17, 2000));
    frames(1);
    const PortalTraversal& traversal = canvas->getEngine()->getTraversal();
    EXPECT_TRUE(traversal.tileBudgetExhausted());
    // The count stops exactly on the limit, not one past it, and the limit for this level is the
    // smallest tile budget there is.
    EXPECT_EQ(traversal.tilesTested(), PortalTraversal::MinTileBudget);
    EXPECT_LT(traversal.zoneVisits(), PortalTraversal::visitBudget(*canvas->getEngine()->getMap()));
    EXPECT_LE(canvas->getEngine()->getVisibleTiles().size(),
              static_cast<std::size_t>(PortalTraversal::MinTileBudget));
}

TEST_F(WorkBudgetTest, SoundLevelsNeverReachTheBudgets) {
    struct Case {
        const char* what;
        std::function<LevelData()> level;
    };
    const Case cases[] = {
        {"minimal", [] { return LevelData::minimal(); }},
        {"full", [] { return test::fullLevel(); }},
        {"a few particles and overlapping tiles",
         [] {
             // The particles are put into the tile level, so one frame has to draw both kinds of
             // load and still stay within its budgets.
             LevelData level = test::overlappingTiles(4);
             level.sprites = test::particleWall(4).sprites;
             level.particleSystems = test::particleWall(4).particleSystems;
             return level;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::LogCapture log;
        load(c.level());
        frames(5);
        EXPECT_FALSE(canvas->getEngine()->isTruncated());
        EXPECT_EQ(reportsFrom(log, "Engine::renderFrame"), 0u);
    }
}

TEST_F(WorkBudgetTest, LargeSurfacesStopAtTheCacheByteBudgetAndComeWhenTheyFit) {
    load(test::largeSurfaces(400, 512, 1600)); // 400 surfaces of 2.4 MB: almost a gigabyte
    canvas->getEngine()->prepareLighting();    // a light map each: no two surfaces share texels
    frames(2);
    const SurfaceCache& cache = *canvas->getEngine()->getSurfaceCache();
    EXPECT_LE(cache.heldBytes(), SurfaceCache::byteBudget);
    // The cache must also be well filled: less than the 512 * 1600 * 3 = 2457600 bytes of one
    // surface may be left, so it stopped because the next one did not fit and not earlier.
    EXPECT_GT(cache.heldBytes(), SurfaceCache::byteBudget - 512 * 1600 * 3);
    EXPECT_LT(cache.liveCount(), 400);
    EXPECT_FALSE(canvas->getEngine()->isTruncated()); // a frame within its budgets, short of surfaces
}

TEST_F(WorkBudgetTest, ALargeLevelsTileBudgetStopsAtTheMostAnyLevelGets) {
    // 300 portals into a zone of 40,000 tiles: eight placements per tile of this level would be
    // 320,000 a frame, beyond what a frame of any level may place.
    LevelData level = test::portalsIntoLastZone(1, 300);
    for (int i = 0; i < 40000; ++i) {
        TileRecord tile = level.zones[0].tiles[0]; // a wall of the first zone, moved into the second
        tile.zoneId = 2;
        tile.kind = 2;
        level.zones[1].tiles.push_back(tile);
    }
    load(level);
    frames(1);
    const PortalTraversal& traversal = canvas->getEngine()->getTraversal();
    EXPECT_TRUE(traversal.tileBudgetExhausted());
    EXPECT_LE(traversal.tilesTested(), PortalTraversal::MaxTileBudget);
    EXPECT_LE(canvas->getEngine()->getRenderer()->getTriangleCount(), Renderer::MaxTriangleBudget);
}

TEST_F(WorkBudgetTest, AFrameLooksForAtMostACachesWorthOfSurfaces) {
    load(test::largeSurfaces(5000, 32, 32)); // more tiles in view than the cache has slots
    frames(1);
    const SurfaceCache& cache = *canvas->getEngine()->getSurfaceCache();
    EXPECT_EQ(cache.liveCount(), SurfaceCache::capacity);
    EXPECT_LE(cache.lastFrameMakes(), SurfaceCache::capacity);
    frames(1);
    EXPECT_LE(cache.lastFrameMakes(), SurfaceCache::capacity);
}

TEST_F(WorkBudgetTest, ShiftingTexturesRebuildAtMostTheFramesBytesAndTheRestFollow) {
    LevelData level = test::largeSurfaces(100, 512, 512); // 100 surfaces of 768 KiB, all shifting
    for (TileRecord& tile : level.zones[0].tiles) {
        tile.shiftMode = 1;
    }
    load(level);
    canvas->getEngine()->prepareLighting(); // a light map each: no two surfaces share texels
    const SurfaceCache& cache = *canvas->getEngine()->getSurfaceCache();
    std::size_t most = 0;
    bool deferred = false;
    for (int frame = 0; frame < 20; ++frame) { // the textures shift on their own timer, not every frame
        frames(1);
        most = std::max(most, cache.lastFrameRebuiltBytes());
        deferred = deferred || canvas->getEngine()->isTruncated();
    }
    EXPECT_LE(most, SurfaceCache::rebuildBytesPerFrame);
    EXPECT_GT(most, 0u);
    EXPECT_TRUE(deferred);
}

TEST_F(WorkBudgetTest, ALargePicturesPixelBudgetIsAFewPicturesNotSixteen) {
    load(test::overlappingTiles(1000)); // each tile covers the whole picture
    constexpr int side = 2048;          // sixteen pictures of it would take seconds on one core
    canvas->setPictureSize(side, side);
    canvas->resize(side, side);
    frames(1);
    const Renderer& renderer = *canvas->getEngine()->getRenderer();
    EXPECT_TRUE(canvas->getEngine()->isTruncated());
    const std::int64_t picture = std::int64_t{side} * side;
    EXPECT_GE(renderer.getPixelsCovered(), picture); // the picture is covered once at least
    EXPECT_LE(renderer.getPixelsCovered(), (Renderer::LargePicturesPerFrame + 1) * picture);
}

TEST_F(WorkBudgetTest, TheFloodedBakeStopsAtItsBudgetAndSaysSoOnce) {
    constexpr std::uint64_t budget = LightMapBaker::DefaultWorkBudget / 10; // a tenth of the time
    test::LogCapture log;
    load(test::bakeFlood(100, 500));
    // The budget is static and applies to every bake in the process, so it is set just before this
    // one and changed again right after, or later tests would bake with a tenth of the work.
    LightMapBaker::setWorkBudget(budget);
    canvas->getEngine()->prepareLighting();
    LightMapBaker::setWorkBudget(0);
    const LightMapBaker::BakeReport report = LightMapBaker::lastReport();
    EXPECT_GT(report.keptLevels, 0u);
    EXPECT_LE(report.work, budget);
    EXPECT_EQ(reportsFrom(log, "LightMapBaker::calcLightMaps"), 1u);
    // The tiles before the cut have their light maps: the floor of the box and the first floors.
    const Zone& zone = *canvas->getEngine()->getMap()->zones[0];
    // The first tile has a light map and the last has none, so the cut fell between them and what
    // was finished before it was kept.
    EXPECT_NE(zone.tiles[0]->lightMap, nullptr);
    EXPECT_EQ(zone.tiles.back()->lightMap, nullptr);
}

TEST_F(WorkBudgetTest, TheBakeChargesEveryTileItsOccluderSearchesLookAt) {
    // 4000 receivers that no tile of their zone can shadow: with the whole worst case within the
    // budget the bake alone searches, below it the budget's count searches first.
    const std::uint64_t budgets[] = {0, 50'000'000};
    for (const std::uint64_t budget : budgets) {
        SCOPED_TRACE(budget);
        load(test::bakeSkips(4000, 16, 1, true));
        LightMapBaker::setWorkBudget(budget);
        canvas->getEngine()->prepareLighting();
        LightMapBaker::setWorkBudget(0);
        const LightMapBaker::BakeReport report = LightMapBaker::lastReport();
        EXPECT_EQ(report.keptLevels, 0u);
        EXPECT_EQ(report.occluders, 0u);
        EXPECT_GT(report.searched, 0u);
        EXPECT_LE(report.searched * BakeBudget::FrustumTestWork, report.work);
    }
}

TEST_F(WorkBudgetTest, TheBakeChargesEveryLightInFrontOfATile) {
    // The box's six tiles, then 3000 squares with 200 lights in front of each.
    constexpr std::uint64_t pairs = 3000 * 200;
    load(test::bakeSkips(0, 0, 200, false));
    canvas->getEngine()->prepareLighting();
    const std::uint64_t boxWork = LightMapBaker::lastReport().work;
    load(test::bakeSkips(0, 3000, 200, false));
    LightMapBaker::setWorkBudget(boxWork + pairs / 2);
    canvas->getEngine()->prepareLighting();
    LightMapBaker::setWorkBudget(0);
    const LightMapBaker::BakeReport report = LightMapBaker::lastReport();
    EXPECT_GT(report.keptLevels, 0u);
    EXPECT_LE(report.work, boxWork + pairs / 2);
}

} // namespace
} // namespace quarnel
