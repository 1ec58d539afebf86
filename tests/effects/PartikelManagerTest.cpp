/*
 * Feeds hand-built level sections to PartikelManager::load and checks the sprites, systems and
 * particles that result, the exact log lines and the stream position. A section is a sprite count,
 * the sprites, a system count and the systems, whose indices refer to the sprites read before
 * them. Bad values and truncation show up as log lines, not as exceptions leaving load. The
 * fixture supplies a virtual clock, a map with zones 1 and 2 and a fresh manager, and the
 * singletons are destroyed after each test so that nothing carries over.
 */
#include "effects/PartikelManager.h"

#include "base/Clock.h"
#include "base/VirtualTimeSource.h"
#include "effects/Random.h"
#include "support/LevelBytes.h"
#include "support/LogCapture.h"
#include "world/Map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarnel {
namespace {

using test::LevelBytes;
using test::LogCapture;

// Four bytes are exactly what a 1x1 sprite needs, so a record using them loads without complaint.
const std::vector<std::uint8_t> onePixel = {255, 10, 20, 30};

class PartikelManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setSource(&clock);
        Random::reset();
        map = Map::instance();
        // Systems in zone 1 or 2 load silently; another id, such as the 9 used below, is logged as
        // naming no zone.
        for (std::int32_t id : {1, 2}) {
            map->zones.push_back(std::make_unique<Zone>());
            map->zones.back()->id = id;
        }
        manager = PartikelManager::instance();
    }
    void TearDown() override {
        // Deleting the singletons makes the next SetUp get new ones, so zones, sprites and systems
        // do not pile up between tests.
        delete manager;
        delete map;
        // The source is a member of this fixture, so Clock must let go of it before the fixture is
        // destroyed.
        Clock::setSource(nullptr);
    }

    // Loads the section and returns where the stream stopped.
    std::int64_t load(const LevelBytes& bytes) {
        auto in = bytes.stream();
        manager->load(*in);
        return in->position();
    }

    VirtualTimeSource clock{1000};
    Map* map = nullptr;
    PartikelManager* manager = nullptr;
};

TEST_F(PartikelManagerTest, IsOneInstanceUntilDestroyed) {
    EXPECT_EQ(PartikelManager::instance(), manager);
    EXPECT_TRUE(manager->sprites.empty());
    EXPECT_TRUE(manager->systems.empty());
}

TEST_F(PartikelManagerTest, AnEmptySectionIsEightZeroBytes) {
    LogCapture log;
    // The two zero counts take 8 bytes; the 77 behind them belongs to whatever follows and must
    // stay unread.
    EXPECT_EQ(load(LevelBytes().ints({0, 0, 77})), 8);
    EXPECT_TRUE(manager->sprites.empty());
    EXPECT_TRUE(manager->systems.empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PartikelManagerTest, ReadsSpritesThenSystemsAndConsumesExactlyTheSection) {
    // 3 x 2 pixels of 4 bytes make 24. The values 1 to 24 all differ, so a swapped or shifted byte
    // would show in the comparison.
    std::vector<std::uint8_t> sixPixels(24);
    for (std::size_t i = 0; i < sixPixels.size(); ++i) {
        sixPixels[i] = static_cast<std::uint8_t>(i + 1);
    }
    LevelBytes bytes;
    bytes.i32(2).sprite(3, 2, sixPixels).sprite(1, 1, onePixel);
    bytes.i32(3)
        .system(1, 3, 0.1, -2.5, 1000.0, {1})
        .system(2, 5, 4.0, 5.0, 6.0, {0, 1})
        .system(1, 1, 0.0, 0.0, 0.0, {});
    // Taken before the next section's marker is appended: 48 bytes for the sprite part, 4 for the
    // system count and 40 + 44 + 36 for the systems, 172 in all.
    const std::int64_t sectionEnd = static_cast<std::int64_t>(bytes.size());
    bytes.i32(0x12345678); // the next section

    LogCapture log;
    EXPECT_EQ(load(bytes), sectionEnd);
    EXPECT_TRUE(log.lines().empty());

    ASSERT_EQ(manager->sprites.size(), 2u);
    const Sprite& first = *manager->sprites[0];
    EXPECT_EQ(first.format, Image::Argb32);
    EXPECT_EQ(first.width, 3);
    EXPECT_EQ(first.height, 2);
    EXPECT_EQ(first.colorKey, -1);
    EXPECT_EQ(first.pixels, sixPixels); // rows follow each other directly
    EXPECT_EQ(manager->sprites[1]->pixels, onePixel);

    ASSERT_EQ(manager->systems.size(), 3u);
    const PartikelSystem& a = *manager->systems[0];
    EXPECT_EQ(a.zone, 1);
    EXPECT_EQ(a.kind, 3);
    EXPECT_EQ(a.position.x, 0.1f); // narrowed to the nearest float
    EXPECT_EQ(a.position.y, -2.5f);
    EXPECT_EQ(a.position.z, 1000.0f);
    EXPECT_EQ(a.spriteCount, 1);
    // The kind decides the number of particles: 3 gives one here, 5 gives three below and 1 gives
    // none.
    ASSERT_EQ(a.particles.size(), 1u);
    EXPECT_EQ(a.particles[0]->start.x, 0.1f);

    const PartikelSystem& b = *manager->systems[1];
    EXPECT_EQ(b.zone, 2);
    ASSERT_EQ(b.particles.size(), 3u);
    for (const auto& p : b.particles) {
        // An assertion that stops the test, because the lines below index images up to 1.
        ASSERT_EQ(p->imageCount, 2);
        EXPECT_EQ(p->images[0], manager->sprites[0].get());
        EXPECT_EQ(p->images[1], manager->sprites[1].get()); // shared with system a
        EXPECT_EQ(p->width, 1.0f);
    }
    // Particles point at the manager's own sprites instead of holding copies. System a lists only
    // index 1, so its image 0 is sprite 1.
    EXPECT_EQ(a.particles[0]->images[0], manager->sprites[1].get());
    EXPECT_TRUE(manager->systems[2]->particles.empty()); // kind 1
}

// One damaged section with the exact log lines it must cause, in order, and the list sizes
// afterwards. A refused sprite or a system cut short still takes its place in the list, so the
// indices of later sprites do not shift.
struct BadCase {
    const char* name;
    LevelBytes bytes;
    std::vector<std::string> lines;
    std::size_t sprites;
    std::size_t systems;
};

// 16 bytes: the count, width and height at 4 each, and one pixel. A system count appended next
// ends at offset 20, which is where the first system record starts; the offsets expected below
// build on that.
LevelBytes withSprite() {
    return LevelBytes().i32(1).sprite(1, 1, onePixel);
}

TEST_F(PartikelManagerTest, LogsBadInputAndNeverReadsPastIt) {
    std::vector<std::int32_t> fiftyOne(51, 0);
    // The record is written field by field because its count exceeds the 50 that a system accepts.
    // The count ends at offset 56, and 51 skipped indices of 4 bytes lead to the 260 in the second
    // log line.
    LevelBytes tooManyIndices = withSprite().i32(2);
    tooManyIndices.ints({1, 3}).f64(0).f64(0).f64(0).i32(51);
    for (std::int32_t index : fiftyOne) {
        tooManyIndices.i32(index);
    }
    // A good record right behind the bad one. If the 51 indices were not skipped, their zeros
    // would be read as this system and zone 0 would add a log line.
    tooManyIndices.system(1, 3, 0, 0, 0, {0});
    // system() derives the count from its list and so cannot write -2. No indices follow, and none
    // may be skipped: both log lines carry offset 56.
    LevelBytes negativeIndices = withSprite().i32(2);
    negativeIndices.ints({1, 3}).f64(0).f64(0).f64(0).i32(-2);
    negativeIndices.system(1, 3, 0, 0, 0, {0});

    const std::string spriteFailure = "ERROR: Sprite::load - std::ios_base::failure Exception";
    const std::string managerFailure = "ERROR: PartikelManager::load - std::ios_base::failure Exception";
    const std::string systemFailure = "ERROR: PartikelSystem::load - std::ios_base::failure Exception";
    // Absurd counts are cut to the records that could fit plus one, so running out of data is
    // still noticed. With 16 bytes left and at least 8 per sprite that is 16 / 8 + 1 = 3; with 40
    // left and 36 per system it is 40 / 36 + 1 = 2. After a sprite whose pixels cannot be read,
    // the manager's read of the system count fails as well, hence the pair of failure lines.
    const BadCase cases[] = {
        {"zero-sized sprite",
         LevelBytes().i32(1).sprite(0, 5, {}).i32(0),
         {"ERROR: Sprite::load: sprite size 0x5 is not positive; the sprite has no pixels (offset 12)"},
         1,
         0},
        {"negative sprite width",
         LevelBytes().i32(1).sprite(-3, 2, {}).i32(0),
         {"ERROR: Sprite::load: sprite size -3x2 is not positive; the sprite has no pixels (offset 12)"},
         1,
         0},
        {"sprite size overflowing",
         LevelBytes().i32(1).sprite(65536, 65536, std::vector<std::uint8_t>(16, 7)),
         {"ERROR: Sprite::load: sprite size 65536x65536 overflows the pixel storage (offset 12)",
          spriteFailure, managerFailure},
         1,
         0},
        {"largest sprite size, whose byte count overflows 64 bits",
         LevelBytes().i32(1).sprite(0x7FFFFFFF, 0x7FFFFFFF, std::vector<std::uint8_t>(16, 7)),
         {"ERROR: Sprite::load: sprite size 2147483647x2147483647 overflows the pixel storage (offset 12)",
          spriteFailure, managerFailure},
         1,
         0},
        {"sprite larger than the bytes left",
         LevelBytes().i32(1).sprite(10, 10, std::vector<std::uint8_t>(40, 7)),
         {"ERROR: Sprite::load: sprite size 10x10 needs 400 pixel bytes, only 40 left (offset 12)",
          spriteFailure, managerFailure},
         1,
         0},
        {"negative sprite count",
         LevelBytes().ints({-1, 0}),
         {"ERROR: PartikelManager::load: sprite count -1 is negative; none read (offset 4)"},
         0,
         0},
        {"absurd sprite count",
         LevelBytes().i32(1000000).sprite(1, 1, onePixel).i32(0),
         {"ERROR: PartikelManager::load: sprite count 1000000 needs at least 8000000 bytes, only 16 left; "
          "reading 3 (offset 4)",
          spriteFailure, spriteFailure, managerFailure},
         3,
         0},
        {"negative system count",
         LevelBytes().ints({0, -5}),
         {"ERROR: PartikelManager::load: system count -5 is negative; none read (offset 8)"},
         0,
         0},
        {"absurd system count",
         withSprite().i32(0x7FFFFFFF).system(1, 3, 0, 0, 0, {0}),
         {"ERROR: PartikelManager::load: system count 2147483647 needs at least 77309411292 bytes, only 40 "
          "left; reading 2 (offset 20)",
          systemFailure},
         1,
         2},
        {"sprite index past the list",
         withSprite().i32(1).system(1, 3, 0, 0, 0, {5, 0}),
         {"ERROR: PartikelSystem::load: sprite index 5 names no sprite (1 loaded) (offset 60)"},
         1,
         1},
        {"negative sprite index",
         withSprite().i32(1).system(1, 3, 0, 0, 0, {0, -1}),
         {"ERROR: PartikelSystem::load: sprite index -1 names no sprite (1 loaded) (offset 64)"},
         1,
         1},
        {"sprite index naming a sprite without pixels",
         LevelBytes().i32(2).sprite(0, 0, {}).sprite(1, 1, onePixel).i32(1).system(1, 3, 0, 0, 0, {0, 1}),
         {"ERROR: Sprite::load: sprite size 0x0 is not positive; the sprite has no pixels (offset 12)",
          "ERROR: PartikelSystem::load: sprite index 0 names a sprite without pixels (offset 68)"},
         2,
         1},
        {"more than 50 sprite indices",
         tooManyIndices,
         {"ERROR: PartikelSystem::load: sprite count 51 is outside 0 to 50; the system keeps no pictures "
          "(offset 56)",
          "ERROR: PartikelSystem::load: system of kind 3 has no usable pictures; its particles are never "
          "drawn "
          "(offset 260)"},
         1,
         2},
        {"negative number of sprite indices",
         negativeIndices,
         {"ERROR: PartikelSystem::load: sprite count -2 is outside 0 to 50; the system keeps no pictures "
          "(offset 56)",
          "ERROR: PartikelSystem::load: system of kind 3 has no usable pictures; its particles are never "
          "drawn "
          "(offset 56)"},
         1,
         2},
        {"zone id naming no zone",
         withSprite().i32(1).system(9, 3, 0, 0, 0, {0}),
         {"ERROR: PartikelSystem::load: zone 9 names no zone of the level; the system shows only while the "
          "camera is in a zone of that id (offset 24)"},
         1,
         1},
        {"particles without pictures",
         withSprite().i32(2).system(1, 3, 0, 0, 0, {}).system(1, 1, 0, 0, 0, {}),
         {"ERROR: PartikelSystem::load: system of kind 3 has no usable pictures; its particles are never "
          "drawn "
          "(offset 56)"},
         1,
         2},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the comparison sees only this case's lines.
        LogCapture log;
        load(c.bytes);
        // Comparing the whole list also catches extra lines and a changed order.
        EXPECT_EQ(log.lines(), c.lines);
        EXPECT_EQ(manager->sprites.size(), c.sprites);
        EXPECT_EQ(manager->systems.size(), c.systems);
        // Whatever was refused, no particle shows a picture without all its pixels.
        for (const auto& system : manager->systems) {
            for (const auto& p : system->particles) {
                const Sprite* picture = p->advanceImage();
                // Null is a valid answer here: a particle without usable pictures has nothing to
                // show.
                if (picture != nullptr) {
                    EXPECT_TRUE(picture->hasPixels());
                }
            }
        }
        // The same manager serves all the cases, so both lists are emptied to let the next case's
        // counts start from zero.
        manager->sprites.clear();
        manager->systems.clear();
    }
}

TEST_F(PartikelManagerTest, BadIndicesAreDroppedAndTheRecordStaysInStep) {
    LevelBytes bytes = withSprite().i32(2);
    bytes.system(1, 3, 0, 0, 0, {5, 0, -1}).system(2, 7, 1, 2, 3, {0});
    LogCapture log;
    // Reaching the end shows that all three indices of the first record were consumed, although
    // only one was kept.
    EXPECT_EQ(load(bytes), static_cast<std::int64_t>(bytes.size()));
    ASSERT_EQ(manager->systems.size(), 2u);
    const PartikelSystem& a = *manager->systems[0];
    EXPECT_EQ(a.spriteCount, 1);
    // Kept indices close up: from {5, 0, -1} only 0 remains, and it moves to the first slot.
    EXPECT_EQ(a.spriteIndices[0], 0);
    EXPECT_EQ(a.particles[0]->picture(), manager->sprites[0].get());
    const PartikelSystem& b = *manager->systems[1];
    EXPECT_EQ(b.zone, 2);
    EXPECT_EQ(b.kind, 7);
    EXPECT_EQ(b.position.z, 3.0f);
    // One line for 5 and one for -1; the second record adds none.
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST_F(PartikelManagerTest, ParticlesWithoutPicturesHaveNothingToDraw) {
    LogCapture log;
    load(withSprite().i32(1).system(1, 3, 0, 0, 0, {}));
    ASSERT_EQ(manager->systems.size(), 1u);
    Partikel& p = *manager->systems[0]->particles[0];
    p.update();
    clock.advanceMs(1);
    p.update();
    // Checked first so that the null pictures below come from the empty picture list and not from
    // a particle that is not alive.
    ASSERT_TRUE(p.isAlive());
    EXPECT_EQ(p.advanceImage(), nullptr);
    EXPECT_EQ(p.picture(), nullptr);
}

TEST_F(PartikelManagerTest, TruncationsLogTheReadersOwnLines) {
    struct Case {
        const char* name;
        LevelBytes bytes;
        std::vector<std::string> lines;
        std::size_t sprites, systems;
    };
    // Each case ends in a different read. A sprite that breaks off is followed by the manager's
    // own failure on the system count, but a break in the last system leaves the manager nothing
    // more to read, so only the system's line appears. Three bytes of a sprite count leave both
    // lists empty.
    const Case cases[] = {
        {"inside a sprite header",
         LevelBytes().i32(2).sprite(1, 1, onePixel).i32(1),
         {"ERROR: Sprite::load - std::ios_base::failure Exception",
          "ERROR: PartikelManager::load - std::ios_base::failure Exception"},
         2,
         0},
        {"before the system count",
         withSprite(),
         {"ERROR: PartikelManager::load - std::ios_base::failure Exception"},
         1,
         0},
        {"inside the last system",
         withSprite().i32(2).system(1, 3, 0, 0, 0, {0}).system(1, 3, 0, 0, 0, {0}).cut(10),
         {"ERROR: PartikelSystem::load - std::ios_base::failure Exception"},
         1,
         2},
        {"inside the sprite count",
         LevelBytes().i32(0).cut(1),
         {"ERROR: PartikelManager::load - std::ios_base::failure Exception"},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // A failed read uses up the bytes that were left, so the position ends at the size even
        // when a value was only partly there.
        EXPECT_EQ(load(c.bytes), static_cast<std::int64_t>(c.bytes.size()));
        EXPECT_EQ(log.lines(), c.lines);
        EXPECT_EQ(manager->sprites.size(), c.sprites);
        EXPECT_EQ(manager->systems.size(), c.systems);
        manager->sprites.clear();
        manager->systems.clear();
    }
}

TEST_F(PartikelManagerTest, ASystemCutShortStillGetsItsParticles) {
    LogCapture log;
    // The 60 bytes shrink to 50. The record starts at 20 and its z at 44, so 6 of the 8 bytes of z
    // remain and the sprite count is missing.
    load(withSprite().i32(1).system(1, 5, 0, 0, 0, {0}).cut(10)); // ends inside the z double
    ASSERT_EQ(manager->systems.size(), 1u);
    EXPECT_EQ(manager->systems[0]->kind, 5);
    // The kind was read before the break, and that is enough to create the three particles of kind
    // 5.
    EXPECT_EQ(manager->systems[0]->particles.size(), 3u);
}

} // namespace
} // namespace quarnel
