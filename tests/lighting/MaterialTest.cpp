/*
 * Checks how a material reads its record from level bytes and how its flip book picks the texture
 * to show. The tests build a record with LevelBytes, load it through a DataInputStream along with
 * the number of textures that exist, then compare the kept positions, the shown texture and the
 * logged errors. Time comes from a virtual clock, so a trigger fires only after a test has moved
 * the tick. Loading comes before advance() and currentTextureIndex(), which work on the positions
 * it kept.
 */
#include "lighting/Material.h"

#include "base/Clock.h"
#include "base/VirtualTimeSource.h"
#include "io/DataInputStream.h"
#include "support/LevelBytes.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarnel {
namespace {

using test::LevelBytes;

class MaterialTest : public ::testing::Test {
protected:
    // The source is set before a test body runs, so a Material built there starts its trigger at
    // virtual tick 1000. TearDown() takes it away again before the clock member is destroyed, so
    // Clock keeps no pointer to a dead object.
    void SetUp() override { Clock::setSource(&clock); }
    void TearDown() override { Clock::setSource(nullptr); }

    void load(Material& material, const LevelBytes& level, std::size_t textureCount) {
        DataInputStream in(level.bytes.data(), level.size());
        material.load(in, textureCount);
    }

    VirtualTimeSource clock{1000};
    test::LogCapture log;
};

TEST_F(MaterialTest, FlipBookShowsEachTextureForOneTriggerPeriodInTurn) {
    Material material; // trigger started at tick 1000
    load(material, LevelBytes().material(12, {4, 7, 9}), 10);
    EXPECT_EQ(material.id, 12);
    struct Step {
        std::uint32_t tick;
        int shown;
    };
    // The trigger fires once more than 100 ticks have passed since it last fired: 1100 still shows
    // the first texture, 1101 the second. Firing at 1101 restarts the period there, so 1202, 1303
    // and 1404 are the next steps, and 1303 wraps from the third texture to the first.
    const Step steps[] = {{1000, 4}, {1100, 4}, {1101, 7}, {1150, 7}, {1202, 9}, {1303, 4}, {1404, 7}};
    for (const Step& step : steps) {
        clock.setTick(step.tick);
        material.advance();
        EXPECT_EQ(material.currentTextureIndex(), step.shown) << "tick " << step.tick;
    }
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(MaterialTest, OnlyAdvancingMovesTheFlipBookAndOncePerFiring) {
    Material material;
    load(material, LevelBytes().material(12, {4, 7, 9}), 10);
    clock.setTick(1500); // five periods late: asking shows the same texture however often
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(material.currentTextureIndex(), 4);
    }
    material.advance(); // one step, not five
    // The call before restarted the period at tick 1500, so no time has passed for this one and
    // the second texture stays.
    material.advance(); // the trigger has just fired
    EXPECT_EQ(material.currentTextureIndex(), 7);
    material.frame = 7; // out of range, as a broken state would leave it: the first is shown
    EXPECT_EQ(material.currentTextureIndex(), 4);
}

TEST_F(MaterialTest, SingleTextureIsAlwaysShown) {
    Material material;
    load(material, LevelBytes().material(1, {3}), 4);
    for (std::uint32_t tick : {1000u, 1101u, 1202u, 5000u}) {
        clock.setTick(tick);
        material.advance();
        EXPECT_EQ(material.currentTextureIndex(), 3);
    }
}

TEST_F(MaterialTest, BadPositionsAndCountsAreLoggedAndNeverIndexed) {
    struct Case {
        const char* name;
        LevelBytes level;
        std::vector<std::string> errors;
        std::vector<int> kept;
    };
    const std::string prefix = "ERROR: Material::load: material 5 ";
    LevelBytes runOfNines = LevelBytes().i32(5).i32(20);
    for (int i = 0; i < 20; ++i) {
        runOfNines.i32(9);
    }
    // An offset is the stream position after the value just read. Id and count fill bytes 0 to 7,
    // so count errors say 8, and the position at index k says 12 + 4k: in {1, 3, -1, 2} the bad
    // values give 16 and 20. Twenty nines end at 8 + 20 * 4 = 88, where the 12 beyond the first
    // eight are summed up.
    Case cases[] = {
        {"negative count",
         LevelBytes().i32(5).i32(-2).i32(1),
         {prefix + "has a negative texture count -2; its tiles are not drawn (offset 8)"},
         {}},
        {"no positions",
         LevelBytes().material(5, {}),
         {prefix + "has no texture; its tiles are not drawn (offset 8)"},
         {}},
        {"positions outside the list",
         LevelBytes().material(5, {1, 3, -1, 2}),
         {prefix + "names texture 3 but there are 3 textures; dropped (offset 16)",
          prefix + "names texture -1 but there are 3 textures; dropped (offset 20)"},
         {1, 2}},
        {"only positions outside the list",
         LevelBytes().material(5, {7}),
         {prefix + "names texture 7 but there are 3 textures; dropped (offset 12)",
          prefix + "has no texture; its tiles are not drawn (offset 12)"},
         {}},
        {"a run of positions outside the list: the first eight logged one by one, the rest counted",
         runOfNines,
         {prefix + "names texture 9 but there are 3 textures; dropped (offset 12)",
          prefix + "names texture 9 but there are 3 textures; dropped (offset 16)",
          prefix + "names texture 9 but there are 3 textures; dropped (offset 20)",
          prefix + "names texture 9 but there are 3 textures; dropped (offset 24)",
          prefix + "names texture 9 but there are 3 textures; dropped (offset 28)",
          prefix + "names texture 9 but there are 3 textures; dropped (offset 32)",
          prefix + "names texture 9 but there are 3 textures; dropped (offset 36)",
          prefix + "names texture 9 but there are 3 textures; dropped (offset 40)",
          prefix + "names 12 more textures outside the 3 there are; dropped (offset 88)",
          prefix + "has no texture; its tiles are not drawn (offset 88)"},
         {}},
        {"count beyond the file",
         LevelBytes().i32(5).i32(0x7FFFFFFF).i32(2).i32(0),
         {prefix + "claims 2147483647 texture positions but only 8 bytes remain (offset 8)",
          "ERROR: Material::load - std::ios_base::failure Exception"},
         {2, 0}},
    };
    for (Case& c : cases) {
        // The log belongs to the fixture and gathers lines across the cases, so each case must
        // start from an empty one.
        log.clear();
        Material material;
        load(material, c.level, 3);
        EXPECT_EQ(log.errors(), c.errors) << c.name;
        EXPECT_EQ(material.textureIndices, c.kept) << c.name;
        const int shown = material.currentTextureIndex();
        if (c.kept.empty()) {
            EXPECT_EQ(shown, -1) << c.name;
        } else {
            EXPECT_EQ(shown, c.kept[0]) << c.name;
        }
    }
}

TEST_F(MaterialTest, TruncatedRecordLogsTheStreamFailureAndKeepsWhatWasRead) {
    LevelBytes level;
    // Three positions need 12 bytes and only 8 remain. The shortfall is logged before any position
    // is read, yet reading goes on until the stream throws.
    level.i32(8).i32(3).i32(1).i32(2); // the third position is missing
    Material material;
    load(material, level, 3);
    EXPECT_EQ(
        log.errors(),
        (std::vector<std::string>{
            "ERROR: Material::load: material 8 claims 3 texture positions but only 8 bytes remain (offset 8)",
            "ERROR: Material::load - std::ios_base::failure Exception"}));
    EXPECT_EQ(material.id, 8);
    EXPECT_EQ(material.textureIndices, (std::vector<int>{1, 2}));
}

} // namespace
} // namespace quarnel
