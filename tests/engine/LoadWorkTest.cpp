// Levels of many records: a load and a frame find zones and animations by id through indices
// instead of walking their lists, every kind of record stops at its cap, and a flood of bad records
// makes a few log lines and a count, not a line each.
#include "CanvasFixture.h"

#include "animation/AnimationManager.h"
#include "base/Logging.h"
#include "base/VirtualTimeSource.h"
#include "effects/PartikelManager.h"
#include "engine/Canvas3D.h"
#include "engine/Engine.h"
#include "io/DataInputStream.h"
#include "io/RecordCaps.h"
#include "levelfile/DataOutputStream.h"
#include "levelfile/MapWriter.h"
#include "support/HostileLevels.h"
#include "support/LogCapture.h"
#include "support/TestLevels.h"
#include "visibility/PortalTraversal.h"
#include "world/Map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quarnel {
namespace {

class LoadWorkTest : public test::CanvasFixture {
protected:
    void SetUp() override { start(clock); }
    void frames(int count) { CanvasFixture::frames(clock, count); }
    // Each case on an engine of its own, whose managers (and their counts) start empty.
    void loadFresh(const LevelData& level) {
        canvas.reset();
        canvas.reset(Canvas3D::instance());
        load(level);
    }
    std::size_t linesWith(const test::LogCapture& log, const std::string& text) const {
        std::size_t count = 0;
        for (const std::string& line : log.errors()) {
            count += line.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    VirtualTimeSource clock{1000};
};

// Lookups of a tile's zone or animation in a load and two frames: a few, whatever the list's length.
constexpr std::int64_t lookupsPerTile = 8;

std::int64_t totalTiles(const LevelData& level) {
    std::int64_t count = 0;
    for (const ZoneRecord& zone : level.zones) {
        count += static_cast<std::int64_t>(zone.tiles.size());
    }
    return count;
}

TEST_F(LoadWorkTest, ZoneLookupsOfALoadAndAFrameAreAnsweredWithoutWalkingTheZones) {
    struct Case {
        const char* what;
        std::function<LevelData()> level;
    };
    const Case cases[] = {
        {"2000 portals into the last of 2000 zones", [] { return test::portalsIntoLastZone(2000, 2000); }},
        {"2000 light entries and particle systems naming the last of 2000 zones",
         [] {
             LevelData level = test::portalsIntoLastZone(2000, 0);
             ZoneLightRecord entry;
             entry.zoneId = 2001;
             level.lightZones.assign(2000, entry);
             ParticleSystemRecord system;
             system.zone = 2001;
             level.particleSystems.assign(2000, system);
             return level;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LevelData level = c.level();
        loadFresh(level);
        frames(2);
        // A step per lookup: a light entry or system each at load, a few per portal each frame, and
        // the camera's. Walking the list made every lookup cost up to 2000 steps.
        const std::int64_t lookups =
            static_cast<std::int64_t>(level.lightZones.size() + level.particleSystems.size()) +
            lookupsPerTile * totalTiles(level) + 64;
        EXPECT_LE(static_cast<std::int64_t>(engine->getMap()->zoneLookupSteps()), lookups);
        EXPECT_NE(engine->getMap()->findZone(2001), nullptr);
    }
}

TEST_F(LoadWorkTest, AChainOfZonesIsCheckedForCyclesByAMarkNotByWalkingTheChain) {
    load(test::portalChain(2000));
    frames(1);
    const PortalTraversal& traversal = engine->getTraversal();
    EXPECT_EQ(traversal.deepestChain(), 2000); // the whole chain is traversed
    EXPECT_LE(traversal.chainSteps(), traversal.tilesTested());
    for (const auto& zone : engine->getMap()->zones) {
        EXPECT_FALSE(zone->onChain); // no mark outlives the frame
    }
}

TEST_F(LoadWorkTest, AnimationLookupsOfALoadAndAFrameAreAnsweredWithoutWalkingTheAnimations) {
    struct Case {
        const char* what;
        LevelData level;
    };
    const Case cases[] = {
        {"2000 tiles placed by the last of 1000 animations", test::animatedTiles(1000, 2000)},
        {"3000 animations linking to a kind none has", test::danglingLinks(3000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::LogCapture log;
        loadFresh(c.level);
        frames(2);
        AnimationManager& animations = *AnimationManager::instance();
        const std::int64_t lookups =
            static_cast<std::int64_t>(c.level.animations.size()) + lookupsPerTile * totalTiles(c.level) + 64;
        EXPECT_LE(static_cast<std::int64_t>(animations.lookupSteps()), lookups);
        EXPECT_EQ(animations.animations.size(), c.level.animations.size());
        EXPECT_LE(linesWith(log, "links to animation"), 1u); // once per kind and link
    }
}

TEST_F(LoadWorkTest, TheIndicesAnswerAsAWalkWouldAndAreThereAfterAReload) {
    LevelData level = LevelData::minimal();
    level.zones.push_back(ZoneRecord::box(1, {1000.0, 0.0, 0.0}, {1100.0, 100.0, 100.0}, 0)); // a second zone 1
    level.animations = {{5, {}}, {7, {}}, {5, {}}};
    load(level);
    const Map& map = *engine->getMap();
    std::uint64_t before = map.zoneLookupSteps();
    EXPECT_EQ(map.findZone(1), map.zones[0].get()); // the first of two zones with one id
    EXPECT_EQ(map.findZone(3), nullptr);
    EXPECT_EQ(map.zoneLookupSteps() - before, 2u);
    const AnimationManager& animations = *AnimationManager::instance();
    EXPECT_EQ(animations.find(5), animations.animations[0].get());
    EXPECT_EQ(animations.find(7), animations.animations[1].get());
    EXPECT_EQ(animations.find(6), nullptr);

    const std::vector<std::uint8_t> next = test::bytesOf(test::portalsIntoLastZone(500, 1));
    ASSERT_TRUE(canvas->reloadLevel(next.data(), next.size()));
    const Map& reloaded = *canvas->getEngine()->getMap();
    before = reloaded.zoneLookupSteps();
    ASSERT_NE(reloaded.findZone(501), nullptr);
    EXPECT_EQ(reloaded.findZone(501)->id, 501);
    EXPECT_EQ(reloaded.zoneLookupSteps() - before, 2u); // by the index, not a walk of 501 zones
}

TEST_F(LoadWorkTest, EveryKindOfRecordStopsAtItsCapAndTheLoadSaysSoOnce) {
    using Kind = RecordCaps::Kind;
    struct Case {
        const char* what;
        Kind kind;
        std::function<LevelData()> level;
        std::function<std::int64_t()> kept;
    };
    constexpr int over = 3;
    const auto capOf = [](Kind kind) { return static_cast<int>(RecordCaps::cap(kind)); };
    const Case cases[] = {
        {"zones", Kind::Zone,
         [&] { return test::portalsIntoLastZone(capOf(Kind::Zone) + over, 0); },
         [&] { return static_cast<std::int64_t>(engine->getMap()->zones.size()); }},
        {"animations", Kind::Animation,
         [&] { return test::danglingLinks(capOf(Kind::Animation) + over); },
         [] { return static_cast<std::int64_t>(AnimationManager::instance()->animations.size()); }},
        {"particle systems", Kind::ParticleSystem,
         [&] {
             LevelData level = LevelData::minimal();
             ParticleSystemRecord system;
             system.zone = 1;
             level.particleSystems.assign(static_cast<std::size_t>(capOf(Kind::ParticleSystem) + over), system);
             return level;
         },
         [] { return static_cast<std::int64_t>(PartikelManager::instance()->systems.size()); }},
        {"particles", Kind::Particle,
         [&] {
             LevelData level = LevelData::minimal();
             ParticleSystemRecord system;
             system.zone = 1;
             system.kind = 4; // ten particles each
             level.particleSystems.assign(static_cast<std::size_t>(capOf(Kind::Particle) / 10 + over), system);
             return level;
         },
         nullptr}, // whole systems are kept or dropped: checked below
        {"point lights", Kind::Light,
         [&] {
             LevelData level = LevelData::minimal();
             ZoneLightRecord entry;
             entry.zoneId = 1;
             entry.lights.resize(static_cast<std::size_t>(capOf(Kind::Light) + over));
             level.lightZones.push_back(entry);
             return level;
         },
         [&] { return static_cast<std::int64_t>(engine->getMap()->zones[0]->lights.size()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::LogCapture log;
        loadFresh(c.level());
        if (c.kind == Kind::Particle) {
            // Whole systems are kept or dropped: the last one that would pass the cap goes.
            std::int64_t particles = 0;
            for (const auto& system : PartikelManager::instance()->systems) {
                particles += static_cast<std::int64_t>(system->particles.size());
            }
            EXPECT_LE(particles, RecordCaps::cap(c.kind));
            EXPECT_GT(particles, RecordCaps::cap(c.kind) - 10);
        } else {
            EXPECT_EQ(c.kept(), RecordCaps::cap(c.kind));
        }
        EXPECT_EQ(linesWith(log, "over the cap of " + std::to_string(RecordCaps::cap(c.kind))), 1u);
    }
}

TEST(RecordCapsTest, TilesAndPortalsOverTheirCapsAreReadAndDropped) {
    ZoneRecord record = ZoneRecord::box(1, {0.0, 0.0, 0.0}, {64.0, 64.0, 64.0}, 0);
    record.tiles[1].kind = 3; // two portals among eight tiles
    record.tiles[5].kind = 3;
    record.tiles.push_back(record.tiles[2]);
    record.tiles.push_back(record.tiles[2]);
    DataOutputStream out;
    MapWriter::writeZone(out, record);
    out.writeInt(12345); // the record after the zone
    std::array<std::int64_t, RecordCaps::kindCount> caps = RecordCaps::caps;
    caps[static_cast<std::size_t>(RecordCaps::Kind::Tile)] = 6;
    caps[static_cast<std::size_t>(RecordCaps::Kind::Portal)] = 1;
    // Tile 5 is the second portal, over the portal cap; tile 6 is the sixth kept, tile 7 one too many.
    RecordCaps tally(caps);
    DataInputStream in(out.bytes().data(), out.bytes().size());
    Zone zone;
    zone.load(in);
    EXPECT_EQ(zone.tiles.size(), 6u);
    EXPECT_EQ(zone.portalCount(), 1);
    EXPECT_EQ(tally.kept(RecordCaps::Kind::Tile), 6);
    EXPECT_EQ(tally.dropped(RecordCaps::Kind::Tile), 2);
    EXPECT_EQ(tally.dropped(RecordCaps::Kind::Portal), 1);
    EXPECT_EQ(in.readInt(), 12345); // the file stays in step
}

TEST_F(LoadWorkTest, AFloodOfBadRecordsLogsTheFirstFewLinesAndACount) {
    LevelData level = LevelData::minimal();
    ParticleSystemRecord system;
    system.zone = 99; // names no zone: one problem each
    level.particleSystems.assign(5000, system);
    test::LogCapture log;
    load(level);
    const std::size_t lines = linesWith(log, "PartikelSystem::load");
    EXPECT_EQ(lines, Logging::problemLinesPerSource + 1);
    EXPECT_EQ(linesWith(log, "PartikelSystem::load: and " +
                                 std::to_string(5000 - Logging::problemLinesPerSource) + " more problems"),
              1u);
}

} // namespace
} // namespace quarnel
