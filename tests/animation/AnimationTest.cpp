// Animation programs by kind, their four channels frame by frame, and the manager: reading, links,
// trigger, find and the per-frame advance, with every bad-input report of the section reader.
#include "animation/Animation.h"
#include "animation/AnimationManager.h"
#include "base/Clock.h"
#include "base/VirtualTimeSource.h"
#include "io/DataInputStream.h"
#include "support/LogCapture.h"
#include "world/Map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace quarnel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds an animations section as the level stores it: big-endian ints.
struct Section {
    Bytes bytes;
    Section& add(std::int32_t value) {
        // The shift works on the unsigned value so that negative numbers give their two's
        // complement bytes: -5 is stored as FF FF FF FB.
        std::uint32_t u = static_cast<std::uint32_t>(value);
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<std::uint8_t>(u >> shift));
        }
        return *this;
    }
    // One record: the kind and seven reserved ints (non-zero, to show they are ignored).
    Section& record(std::int32_t kind) {
        // A record takes 32 bytes: 4 for the kind and 7 times 4 for the rest. The offsets and
        // consumed byte counts expected in the tests follow from this size.
        add(kind);
        for (int i = 0; i < 7; ++i) {
            add(0x11111111 * (i + 1));
        }
        return *this;
    }
    Section& records(const std::vector<std::int32_t>& kinds) {
        // The count comes first, so n records take 4 + 32 * n bytes.
        add(static_cast<std::int32_t>(kinds.size()));
        for (std::int32_t kind : kinds) {
            record(kind);
        }
        return *this;
    }
    Section& cut(std::size_t size) {
        // The size is counted from the start of the section, with the leading count included if
        // there is one. Callers write it as 4 plus the bytes that remain after the first int.
        bytes.resize(size);
        return *this;
    }
};

// Compares exactly, without a tolerance. The expected positions are sums of small whole numbers,
// which a float holds without rounding.
void expectVec(const Vec& v, float x, float y, float z) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

class AnimationManagerTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setSource(&time); }
    // The source is a member of this fixture, so Clock must drop its pointer before the fixture
    // goes.
    void TearDown() override { Clock::setSource(nullptr); }

    // Loads the section and returns how many bytes the reader consumed.
    std::int64_t load(const Section& section) {
        // The stream reads straight from the section's bytes, which outlive it here. The position
        // is returned even after a failed load, so that tests can check how far the reader got.
        DataInputStream in(section.bytes.data(), section.bytes.size());
        manager->load(in);
        return in.position();
    }
    // One frame of the frame driver: the tick moves on, every animation advances once.
    void frames(int count, std::uint32_t msPerFrame = 1) {
        for (int i = 0; i < count; ++i) {
            // The clock moves before the update, so with the default of 1 ms a move step started
            // in one frame can add its first unit in the next.
            time.advanceMs(msPerFrame);
            manager->updateAll();
        }
    }
    Animation& at(std::size_t index) { return *manager->animations.at(index); }
    std::vector<int> runningFlags() {
        std::vector<int> flags;
        for (const auto& animation : manager->animations) {
            flags.push_back(animation->running);
        }
        return flags;
    }

    VirtualTimeSource time{1000};
    std::unique_ptr<AnimationManager> manager{AnimationManager::instance()}; // destroyed with the test
};

// Expected program of one door: a move along out up to limit, a wait, and the same move reversed.
// The links are listed in the order in which the animation stores them.
struct DoorCase {
    std::int32_t kind;
    Vec out;
    float limit;
    std::vector<std::int32_t> links;
};

TEST_F(AnimationManagerTest, KindTableBuildsEveryDoorProgramWithItsLinks) {
    const DoorCase cases[] = {
        {1, {-1, 0, 0}, 256, {2}},      {2, {1, 0, 0}, 256, {1}},       {3, {0, 0, 1}, 256, {4}},
        {4, {0, 0, -1}, 256, {3}},      {5, {0, 0, 1}, 256, {6}},       {6, {0, 0, -1}, 256, {5}},
        {7, {1, 0, 0}, 256, {8}},       {8, {-1, 0, 0}, 256, {7}},      {9, {1, 0, 0}, 256, {10}},
        {10, {-1, 0, 0}, 256, {9}},     {11, {0, 0, -1}, 256, {12}},    {12, {0, 0, 1}, 256, {11}},
        {13, {0, 0, 1}, 192, {14, 15}}, {14, {0, 1, 0}, 128, {13, 15}}, {15, {0, 0, -1}, 192, {13, 14}},
        {16, {-1, 0, 0}, 256, {17}},    {17, {1, 0, 0}, 256, {16}},     {18, {-1, 0, 0}, 128, {19}},
        {19, {1, 0, 0}, 128, {18}},     {20, {0, 0, 1}, 128, {21}},     {21, {0, 0, -1}, 128, {20}},
    };
    for (const DoorCase& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        Section section;
        section.record(c.kind);
        DataInputStream in(section.bytes.data(), section.bytes.size());
        // The animation is loaded on its own, without the manager, so partners that are not there
        // cause no report and the log must stay empty.
        Animation animation;
        test::LogCapture log;
        animation.load(in);
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(in.position(), 32); // exactly its own record
        EXPECT_EQ(animation.kind, c.kind);
        ASSERT_EQ(animation.steps[0].size(), 3u);
        const AStep& out = *animation.steps[0][0];
        const AStep& wait = *animation.steps[0][1];
        const AStep& back = *animation.steps[0][2];
        EXPECT_TRUE(out.isMove && back.isMove && wait.isWait);
        expectVec(out.direction, c.out.x, c.out.y, c.out.z);
        expectVec(back.direction, -c.out.x, -c.out.y, -c.out.z);
        EXPECT_EQ(out.maxDistance, c.limit);
        EXPECT_EQ(back.maxDistance, c.limit);
        for (int channel = 1; channel < 4; ++channel) {
            EXPECT_TRUE(animation.steps[channel].empty());
        }
        EXPECT_EQ(animation.looping, 0);
        expectVec(animation.pivot, 0, 0, 0);
        ASSERT_EQ(animation.linkCount, static_cast<std::int32_t>(c.links.size()));
        // Slots past linkCount must hold -1, so a kind with one link leaves the remaining slots at
        // that value.
        for (int i = 0; i < Animation::maxLinks; ++i) {
            EXPECT_EQ(animation.links[i], i < animation.linkCount ? c.links[i] : -1);
        }
    }
}

TEST_F(AnimationManagerTest, KindThirtyTumblesInAllChannelsAndLoops) {
    // The position channel goes out by (1, 1, 1) and returns by (-2, -2, -2) under the same limit
    // of 512, so the way back needs about half as many frames. The three angle channels share one
    // program: a turn and its reverse, without a wait.
    Section section;
    section.record(30);
    DataInputStream in(section.bytes.data(), section.bytes.size());
    Animation animation;
    animation.load(in);
    EXPECT_EQ(animation.looping, 1);
    expectVec(animation.pivot, 0, 0, -1536);
    EXPECT_EQ(animation.linkCount, 0);
    ASSERT_EQ(animation.steps[0].size(), 3u);
    expectVec(animation.steps[0][0]->direction, 1, 1, 1);
    EXPECT_EQ(animation.steps[0][0]->maxDistance, 512.0f);
    EXPECT_TRUE(animation.steps[0][1]->isWait);
    expectVec(animation.steps[0][2]->direction, -2, -2, -2);
    EXPECT_EQ(animation.steps[0][2]->maxDistance, 512.0f);
    for (int channel = 1; channel < 4; ++channel) {
        ASSERT_EQ(animation.steps[channel].size(), 2u);
        EXPECT_TRUE(animation.steps[channel][0]->isTurn);
        EXPECT_EQ(animation.steps[channel][0]->turnStep, 0.017f);
        EXPECT_EQ(animation.steps[channel][0]->turnTarget, 6.0f);
        EXPECT_EQ(animation.steps[channel][1]->turnStep, -0.017f);
        EXPECT_EQ(animation.steps[channel][1]->turnTarget, -6.0f);
    }
}

TEST_F(AnimationManagerTest, UnknownKindsLoadWithoutStepsAndAreReported) {
    // The values cover both sides of the known ranges 1 to 21 and 30, plus a negative and a very
    // large number.
    for (std::int32_t kind : {0, 22, 25, 29, 31, -1, 1000000}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        Section section;
        section.record(kind);
        DataInputStream in(section.bytes.data(), section.bytes.size());
        Animation animation;
        test::LogCapture log;
        animation.load(in);
        // The whole record is consumed although its kind is unknown; otherwise the next record
        // would be read from the wrong place. The offset in the report is 4, just after the kind.
        EXPECT_EQ(in.position(), 32);
        EXPECT_EQ(log.lines(), std::vector<std::string>{
                                   "ERROR: Animation::load: unknown animation kind " + std::to_string(kind) +
                                   "; it gets no steps and never moves its tiles (offset 4)"});
        for (const auto& channel : animation.steps) {
            EXPECT_TRUE(channel.empty());
        }
        EXPECT_EQ(animation.linkCount, 0);
        EXPECT_EQ(animation.looping, 0);
        // Started, it runs for one update that finds every channel empty.
        animation.start();
        EXPECT_EQ(animation.running, 1);
        animation.update();
        EXPECT_EQ(animation.running, 0);
        expectVec(animation.displacement, 0, 0, 0);
    }
}

TEST_F(AnimationManagerTest, RecordCutAfterItsKindKeepsTheProgramAndLogsTheFailure) {
    Section section;
    // Leaves the kind, two whole reserved ints and 2 bytes of the third. The program depends on
    // the kind alone, so it is complete although the record is not, and the failed read uses up
    // the remaining bytes.
    section.record(13).cut(4 + 10);
    DataInputStream in(section.bytes.data(), section.bytes.size());
    Animation animation;
    test::LogCapture log;
    animation.load(in);
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"ERROR: Animation::load - std::ios_base::failure Exception"});
    EXPECT_EQ(animation.kind, 13);
    EXPECT_EQ(animation.steps[0].size(), 3u);
    EXPECT_EQ(animation.linkCount, 2);
    EXPECT_EQ(in.remaining(), 0);
}

TEST_F(AnimationManagerTest, LinkedDoorsOpenWaitAndCloseFramePerFrame) {
    EXPECT_EQ(load(Section().records({1, 2})), 4 + 2 * 32);
    // Kind 1 links to kind 2, so one trigger opens both doors, and they then run in step with
    // opposite signs.
    manager->trigger(1);
    EXPECT_EQ(runningFlags(), (std::vector<int>{1, 1}));
    // Frame 1 starts the first move step; from frame 2 on every frame adds one unit.
    frames(1);
    expectVec(at(0).displacement, 0, 0, 0);
    frames(256);
    expectVec(at(0).displacement, -256, 0, 0);
    expectVec(at(1).displacement, 256, 0, 0);
    // Frame 258 ends the move without going past 256 and starts the 5000 ms wait.
    frames(1);
    expectVec(at(0).displacement, -256, 0, 0);
    EXPECT_EQ(at(0).stepIndex[0], 1);
    // The wait began in frame 258, so frame 5258 is exactly 5000 ms later and still belongs to it.
    frames(5000);
    expectVec(at(0).displacement, -256, 0, 0);
    EXPECT_EQ(at(0).stepIndex[0], 1);
    frames(1); // frame 5259: the wait is over, the return starts
    EXPECT_EQ(at(0).stepIndex[0], 2);
    // The frame that ended the wait only started the return, so its 256 units fall in frames 5260
    // to 5515.
    frames(256);
    expectVec(at(0).displacement, 0, 0, 0);
    expectVec(at(1).displacement, 0, 0, 0);
    EXPECT_EQ(runningFlags(), (std::vector<int>{1, 1}));
    frames(1); // frame 5516: the return ends, every channel is done
    EXPECT_EQ(runningFlags(), (std::vector<int>{0, 0}));
    frames(10);
    expectVec(at(0).displacement, 0, 0, 0);
}

TEST_F(AnimationManagerTest, MovesAdvancePerFrameNotPerElapsedTime) {
    load(Section().records({3, 4, 7}));
    manager->trigger(3);
    // The first of the 11 frames starts the step and the other ten add one unit each. The 440 ms
    // that pass have no influence on the distance.
    frames(11, 40);
    expectVec(at(0).displacement, 0, 0, 10);
    expectVec(at(1).displacement, 0, 0, -10);
    expectVec(at(2).displacement, 0, 0, 0); // not linked, never started
    // An index of -1 means that the channel has not begun a step yet.
    EXPECT_EQ(at(2).stepIndex[0], -1);
}

TEST_F(AnimationManagerTest, TumblerRunsItsChannelsAndRestartsInTheFrameItEnds) {
    load(Section().records({30}));
    manager->trigger(30);
    Animation& a = at(0);
    // Adds the increment as often as the animation does, so that both collect the same rounding
    // errors and can be compared exactly. The product 352 * 0.017 could differ in the last digits.
    float peak = 0.0f;
    for (int i = 0; i < 352; ++i) {
        peak = peak + 0.017f;
    }
    // The position channel moves every frame: 295 units out by frame 296, then the wait.
    frames(296);
    expectVec(a.displacement, 295, 295, 295);
    frames(1);
    expectVec(a.displacement, 295, 295, 295);
    EXPECT_EQ(a.stepIndex[0], 1);
    // The turn steps fire every second frame: 352 increments at frames 3 to 705, the end at 707.
    frames(705 - 297);
    EXPECT_EQ(a.angles[0], peak);
    EXPECT_EQ(a.angles[1], peak);
    EXPECT_EQ(a.angles[2], peak);
    frames(2);
    EXPECT_EQ(a.angles[0], peak);
    EXPECT_EQ(a.stepIndex[1], 1);
    frames(706); // frame 1413: the way back ends the angle channels
    // Subtracting the increments again need not undo the rounding of the way out, so this check
    // has a tolerance. The reverse turn ran from frame 709 to 1411 and ended at 1413.
    EXPECT_NEAR(a.angles[0], 0.0f, 1e-4f);
    // The angle channels are done long before the position channel, and the animation does not
    // loop until all four are.
    EXPECT_EQ((std::vector<int>{a.channelDone[0], a.channelDone[1], a.channelDone[2], a.channelDone[3]}),
              (std::vector<int>{0, 1, 1, 1}));
    // The wait ends at frame 5298; 147 steps of 2 bring the object back to (1, 1, 1) by frame 5445.
    frames(5445 - 1413);
    expectVec(a.displacement, 1, 1, 1);
    EXPECT_EQ(a.running, 1);
    frames(1); // frame 5446 ends the run and starts the next one at once
    EXPECT_EQ(a.running, 1);
    // The restart clears displacement and angles, so the 1 unit left over from 295 - 2 * 147 does
    // not build up from run to run.
    expectVec(a.displacement, 0, 0, 0);
    EXPECT_EQ(a.angles[0], 0.0f);
    EXPECT_EQ(a.stepIndex[0], -1);
    // One frame starts the first step again and the next adds its first increment, just as after a
    // trigger.
    frames(2);
    expectVec(a.displacement, 1, 1, 1);
}

TEST_F(AnimationManagerTest, TriggerStartsTheFirstOfAnIdAndEveryAnimationItLinksTo) {
    struct Case {
        std::vector<std::int32_t> kinds;
        std::int32_t id;
        std::vector<int> running;
    };
    // Links are followed one level deep. In the third case, triggering 1 starts the first kind 1
    // and the kind 2 it links to, but the link back from 2 does not start the second kind 1. The
    // last case shows that an unknown kind can be triggered, too.
    const Case cases[] = {
        {{13, 14, 13, 15, 14, 1}, 13, {1, 1, 0, 1, 1, 0}}, // the second 13 only through links, which 13 lacks
        {{13, 14, 13, 15, 14, 1}, 14, {1, 1, 1, 1, 0, 0}}, // links reach every 13 and 15
        {{1, 1, 2}, 1, {1, 0, 1}},
        {{1, 2, 3}, 99, {0, 0, 0}},
        {{25, 1}, 25, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("trigger " + std::to_string(c.id));
        // Removes the animations of the case before, so that the flags line up with this case's
        // kinds.
        manager->animations.clear();
        load(Section().records(c.kinds));
        manager->trigger(c.id);
        EXPECT_EQ(runningFlags(), c.running);
    }
}

TEST_F(AnimationManagerTest, RetriggerLeavesARunningAnimationAloneButStartsIdlePartners) {
    load(Section().records({2, 1, 1}));
    manager->trigger(1); // the first kind-1 and, by its link, the kind-2 door
    EXPECT_EQ(runningFlags(), (std::vector<int>{1, 1, 0}));
    frames(11);
    // By now the running doors have moved 10 units. Had the trigger restarted them, the next frame
    // would show 0 instead of 11, while the door started here spends that frame on beginning its
    // step.
    manager->trigger(2); // kind 2 runs already; its link names both kind-1 doors
    EXPECT_EQ(runningFlags(), (std::vector<int>{1, 1, 1}));
    frames(1);
    expectVec(at(0).displacement, 11, 0, 0);
    expectVec(at(1).displacement, -11, 0, 0);
    expectVec(at(2).displacement, 0, 0, 0);
}

TEST_F(AnimationManagerTest, FindReturnsTheFirstAnimationOfAnId) {
    load(Section().records({5, 30, 5, 0}));
    EXPECT_EQ(manager->find(5), &at(0));
    EXPECT_EQ(manager->find(30), &at(1));
    // Kind 0 has no program, but its animation is kept in the list and can be found like the
    // others.
    EXPECT_EQ(manager->find(0), &at(3));
    EXPECT_EQ(manager->find(6), nullptr);
    EXPECT_EQ(manager->find(-1), nullptr);
}

TEST_F(AnimationManagerTest, BadCountsAreReportedAndNeverReadPastTheSection) {
    struct Case {
        const char* name;
        Section section;
        std::size_t animations;
        std::int64_t consumed;
        std::vector<std::string> lines;
    };
    // A count that is too large is lowered to the bytes left divided by 32, rounded up. 64 bytes
    // give 2 records; 48 bytes also give 2, the second of them cut. With 40 bytes a count of 2
    // therefore passes, and only the record itself reports the failure.
    const Case cases[] = {
        {"negative count",
         Section().add(-5).record(1),
         0,
         4,
         {"ERROR: AnimationManager::load: negative animation count -5; no animations read (offset 4)"}},
        {"absurd count",
         Section().add(0x7FFFFFFF).record(1).record(2),
         2,
         68,
         {"ERROR: AnimationManager::load: animation count 2147483647 exceeds the 64 bytes left; reading 2 "
          "records (offset 4)"}},
        {"count beyond the end, last record cut",
         Section().records({3, 4, 5}).cut(4 + 48),
         2,
         52,
         {"ERROR: AnimationManager::load: animation count 3 exceeds the 48 bytes left; reading 2 records "
          "(offset 4)",
          "ERROR: Animation::load - std::ios_base::failure Exception"}},
        {"count with nothing after it",
         Section().add(1000),
         0,
         4,
         {"ERROR: AnimationManager::load: animation count 1000 exceeds the 0 bytes left; reading 0 records "
          "(offset 4)"}},
        {"cut inside the count",
         Section().add(1).cut(2),
         0,
         2,
         {"ERROR: AnimationManager::load - std::ios_base::failure Exception"}},
        {"last record cut, count fits",
         Section().records({7, 8}).cut(4 + 40),
         2,
         44,
         {"ERROR: Animation::load - std::ios_base::failure Exception"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->animations.clear();
        test::LogCapture log;
        // The consumed bytes must not exceed the section's size. A cut record keeps its place in
        // the list, since its kind was read before the data ran out.
        EXPECT_EQ(load(c.section), c.consumed);
        EXPECT_EQ(manager->animations.size(), c.animations);
        EXPECT_EQ(log.lines(), c.lines);
    }
}

TEST_F(AnimationManagerTest, LinksToMissingAnimationsAreReportedOnceAndStartNothing) {
    test::LogCapture log;
    // Kinds 13 and 14 both link to the missing 15. The second 13 would repeat the first one's
    // report, so two lines are expected and not three. Their offset, 4 + 3 * 32 = 100, shows that
    // links are checked after the last record, when every partner has been read.
    load(Section().records({13, 14, 13}));
    EXPECT_EQ(
        log.lines(),
        (std::vector<std::string>{
            "ERROR: AnimationManager::load: animation 13 links to animation 15, which the level does not "
            "hold (offset 100)",
            "ERROR: AnimationManager::load: animation 14 links to animation 15, which the level does not "
            "hold (offset 100)"}));
    // The missing partner is passed over and the link to 14 still works. The second 13 stays idle
    // because 13 does not link to itself.
    manager->trigger(13);
    EXPECT_EQ(runningFlags(), (std::vector<int>{1, 1, 0}));
}

TEST_F(AnimationManagerTest, TilesNamingMissingAnimationsAreReportedOncePerId) {
    // Held by a local pointer, so the map and its zone are gone before the next test.
    std::unique_ptr<Map> map{Map::instance()};
    auto zone = std::make_unique<Zone>();
    // 7 appears twice to show that an id is reported once, -1 means no animation and must cause no
    // report, and 1 and 2 are loaded below. That leaves 7 and 9, reported at 4 + 2 * 32 = 68, the
    // end of the section.
    for (std::int32_t id : {1, 7, -1, 7, 2, 9}) {
        zone->tiles.push_back(std::make_unique<Tile>());
        zone->tiles.back()->animationId = id;
    }
    map->zones.push_back(std::move(zone));
    test::LogCapture log;
    load(Section().records({1, 2}));
    EXPECT_EQ(
        log.lines(),
        (std::vector<std::string>{
            "ERROR: AnimationManager::load: tiles name animation 7, which the level does not hold; they "
            "stay unplaced (offset 68)",
            "ERROR: AnimationManager::load: tiles name animation 9, which the level does not hold; they "
            "stay unplaced (offset 68)"}));
}

TEST_F(AnimationManagerTest, StartHasNoEffectWhileRunning) {
    load(Section().records({5}));
    Animation& a = at(0);
    a.start();
    frames(6);
    expectVec(a.displacement, 0, 0, 5);
    a.start(); // running: no effect
    // A restart would have cleared the displacement and spent this frame on starting the step,
    // giving 0; 6 shows that the run simply went on.
    frames(1);
    expectVec(a.displacement, 0, 0, 6);
}

} // namespace
} // namespace quarnel
