// Reloading a level in place: the old engine goes with its whole level, the new one draws into the
// same frame buffer, and the camera, switches and brightness stay unless the camera's zone is gone.
#include "engine/Camera.h"
#include "engine/Canvas3D.h"
#include "engine/Engine.h"
#include "engine/Text.h"
#include "support/TestLevels.h"
#include "world/Map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace quarnel {
namespace {

// Loads a level into a Canvas3D, changes the running camera and switches, then reloads and checks
// what the new engine carries over. The fixture keeps the level as editable records: a test
// changes them, turns them into bytes with bytesOf and hands those to reloadLevel, so an edit
// reaches the engine only through a reload. Pointers into the engine have to be fetched again
// after each reload, because the old engine and its level are gone by then. The notice test at the
// end needs no reload and builds its own canvas.
class ReloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        level = test::fullLevel();
        // This start camera differs from the one moveAndSwitch sets in zone, x and heading, so a
        // check after a reload can tell a kept camera from the level's own.
        level.camera.currentZone = 1;
        level.camera.position = {0.0, 64.0, 0.0};
        level.camera.heading = {0.0, 0.0, 1.0};
        level.camera.viewDirection = {0.0, 0.0, 1.0};
        canvas.reset(Canvas3D::instance());
        const std::vector<std::uint8_t> bytes = test::bytesOf(level);
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so the tests can use the
        // engine without checking it first.
        ASSERT_TRUE(canvas->loadLevel(bytes.data(), bytes.size()));
        canvas->resize(640, 400);
        canvas->renderFrame();
    }

    // The camera somewhere of the test's choosing in zone 2, with the switches and brightness changed.
    void moveAndSwitch() {
        // Writes to the running engine's camera and not to the level records, so bytes made from
        // them later still carry the start camera in zone 1 at x = 0.
        Camera* camera = canvas->getEngine()->getCamera();
        camera->position.set(500.0f, 70.0f, 10.0f);
        camera->heading.set(1.0f, 0.0f, 0.0f);
        camera->viewDirection.set(1.0f, 0.0f, 0.0f);
        camera->currentZone = 2;
        ASSERT_TRUE(canvas->keyEvent(Key::F1, true));     // overlay on
        ASSERT_TRUE(canvas->keyEvent(Key::F1 + 1, true)); // ambient light off
        ASSERT_TRUE(canvas->keyEvent(Key::F1 + 6, true)); // two steps brighter
        ASSERT_TRUE(canvas->keyEvent(Key::F1 + 6, true));
        canvas->renderFrame();
    }

    LevelData level;
    std::unique_ptr<Canvas3D> canvas;
};

TEST_F(ReloadTest, TheCameraSwitchesAndBrightnessStayWhenTheCameraZoneStillExists) {
    moveAndSwitch();
    // Only a colour changes and zone 2 keeps its id, which is the case where the camera must be
    // kept as it stands.
    level.textures[0].setColor(1, 10, 200, 30); // a change of the level, as an edit makes one
    const std::vector<std::uint8_t> bytes = test::bytesOf(level);
    ASSERT_TRUE(canvas->reloadLevel(bytes.data(), bytes.size()));
    Engine* engine = canvas->getEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(Engine::exists());
    EXPECT_TRUE(engine->isReady());
    EXPECT_EQ(engine->getPixels(), canvas->getPixels()) << "the new engine draws into the same frame buffer";
    const Camera& camera = *engine->getCamera();
    EXPECT_EQ(camera.currentZone, 2);
    EXPECT_EQ(camera.position.x, 500.0f);
    EXPECT_EQ(camera.position.y, 70.0f);
    EXPECT_EQ(camera.position.z, 10.0f);
    EXPECT_EQ(camera.heading.x, 1.0f);
    EXPECT_EQ(camera.viewDirection.x, 1.0f);
    EXPECT_TRUE(engine->isStatisticsOn());
    // Only the ambient light was switched off; the directional light still being on shows that
    // each switch is carried by itself.
    EXPECT_FALSE(engine->getMap()->ambientOn);
    EXPECT_TRUE(engine->getMap()->directionalOn);
    EXPECT_EQ(engine->getBrightnessStep(), 2);
    canvas->renderFrame();
    // The old engine had drawn two frames, one in SetUp and one in moveAndSwitch, so a count of 1
    // belongs to the new engine alone.
    EXPECT_EQ(engine->getFrameCount(), 1u);
    EXPECT_EQ(engine->getCamera()->currentZone, 2);
}

TEST_F(ReloadTest, ThePlanStaysOnAndShowsTheNewLevel) {
    moveAndSwitch();
    ASSERT_TRUE(canvas->keyEvent(Key::Tab, true));
    canvas->renderFrame();
    // A copy, not a reference: these lines belong to the old engine's overlay, which the reload
    // destroys.
    const std::vector<PlanMapper::Line> before = canvas->getEngine()->getPlanOverlay().getLines();
    ASSERT_GT(before.size(), 3u) << "walls, portals and floor edges besides the camera's cone";
    for (ZoneRecord& zone : level.zones) { // the first room grows 200 units toward -x
        for (TileRecord& tile : zone.tiles) {
            for (VertexRecord& v : tile.vertices) {
                // Moves only the outer side of zone 1: a vertex at x = -100 would go to -300,
                // while one at 0 stays, so the side at x = 0 keeps its place. No tile is added or
                // removed.
                if (zone.id == 1 && v.x < -1.0) {
                    v.x -= 200.0;
                }
            }
        }
    }
    const std::vector<std::uint8_t> bytes = test::bytesOf(level);
    ASSERT_TRUE(canvas->reloadLevel(bytes.data(), bytes.size()));
    Engine* engine = canvas->getEngine();
    EXPECT_TRUE(engine->isPlanOn());
    canvas->renderFrame();
    const std::vector<PlanMapper::Line>& after = engine->getPlanOverlay().getLines();
    // Has to come before std::equal below, which takes no end for the second range and would read
    // past a shorter one.
    ASSERT_EQ(after.size(), before.size()) << "the same tiles";
    const auto sameLine = [](const PlanMapper::Line& a, const PlanMapper::Line& b) {
        return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
    };
    EXPECT_FALSE(std::equal(after.begin(), after.end(), before.begin(), sameLine))
        << "the plan is drawn from the new level's tiles, at the new scale";
}

// Zone 2 of the level under another id: every reference to it follows.
void renumberZone2(LevelData& level, std::int32_t id) {
    // The new id must not belong to another zone, or the two could no longer be told apart. The
    // level's camera needs no change, as it names zone 1.
    for (ZoneRecord& zone : level.zones) {
        if (zone.id == 2) {
            zone.id = id;
        }
        // The tiles of every zone are searched, not just those of zone 2, because a targetZone of
        // 2 can stand in a tile of another zone.
        for (TileRecord& tile : zone.tiles) {
            if (tile.zoneId == 2) {
                tile.zoneId = id;
            }
            if (tile.targetZone == 2) {
                tile.targetZone = id;
            }
        }
    }
    for (ZoneLightRecord& lights : level.lightZones) {
        if (lights.zoneId == 2) {
            lights.zoneId = id;
        }
    }
}

TEST_F(ReloadTest, WithoutTheCameraZoneTheZoneItsPositionLiesInKeepsIt) {
    moveAndSwitch();
    renumberZone2(level, 7); // zone 2 is gone; the camera's place is zone 7's now
    const std::vector<std::uint8_t> bytes = test::bytesOf(level);
    ASSERT_TRUE(canvas->reloadLevel(bytes.data(), bytes.size()));
    const Camera& camera = *canvas->getEngine()->getCamera();
    EXPECT_EQ(camera.currentZone, 7);
    EXPECT_EQ(camera.position.x, 500.0f);
    EXPECT_EQ(camera.heading.x, 1.0f);
    EXPECT_TRUE(canvas->getEngine()->isStatisticsOn()) << "the switches stay all the same";
}

TEST_F(ReloadTest, AskedForTheZoneOfItsPositionTheCameraIgnoresTheOldId) {
    // Zones 1 and 2 trade ids: the old id 2 now names the zone the camera does not stand in.
    moveAndSwitch();
    renumberZone2(level, 9);
    for (ZoneRecord& zone : level.zones) {
        for (TileRecord& tile : zone.tiles) {
            // Each value is tested before it is replaced, so a 1 that becomes 2 is not changed
            // again. With the old zone 2 parked at 9, the trade runs 1 to 2 and 9 to 1, and other
            // ids stay.
            tile.zoneId = tile.zoneId == 1 ? 2 : tile.zoneId == 9 ? 1 : tile.zoneId;
            tile.targetZone = tile.targetZone == 1 ? 2 : tile.targetZone == 9 ? 1 : tile.targetZone;
        }
        zone.id = zone.id == 1 ? 2 : zone.id == 9 ? 1 : zone.id;
    }
    for (ZoneLightRecord& lights : level.lightZones) {
        lights.zoneId = lights.zoneId == 1 ? 2 : lights.zoneId == 9 ? 1 : lights.zoneId;
    }
    // The level's own camera stands in the former zone 1, which is now called 2.
    level.camera.currentZone = 2;
    const std::vector<std::uint8_t> bytes = test::bytesOf(level);
    // Id 2 still exists, so a plain reload would keep it; zoneByPosition makes x = 500 decide, and
    // that place is now zone 1.
    ASSERT_TRUE(canvas->reloadLevel(bytes.data(), bytes.size(), Canvas3D::zoneByPosition));
    EXPECT_EQ(canvas->getEngine()->getCamera()->currentZone, 1);
    EXPECT_EQ(canvas->getEngine()->getCamera()->position.x, 500.0f);
}

TEST_F(ReloadTest, WithoutTheCameraZoneOrAFloorBelowItTheNewLevelsCameraIsUsed) {
    moveAndSwitch();
    canvas->getEngine()->getCamera()->position.set(100000.0f, 70.0f, 10.0f); // far outside every zone
    renumberZone2(level, 7);
    const std::vector<std::uint8_t> bytes = test::bytesOf(level);
    ASSERT_TRUE(canvas->reloadLevel(bytes.data(), bytes.size()));
    const Camera& camera = *canvas->getEngine()->getCamera();
    // These are the values SetUp put into the level, not those of moveAndSwitch.
    EXPECT_EQ(camera.currentZone, 1);
    EXPECT_EQ(camera.position.x, 0.0f);
    EXPECT_EQ(camera.position.z, 0.0f);
    EXPECT_EQ(camera.heading.z, 1.0f);
    EXPECT_TRUE(canvas->getEngine()->isStatisticsOn()) << "the switches stay all the same";
    EXPECT_EQ(canvas->getEngine()->getBrightnessStep(), 2);
}

TEST_F(ReloadTest, BytesThatCannotBeLoadedAreRefused) {
    const std::vector<std::uint8_t> bad{0, 0x0B, 0x04, 0x2B, 0, 0, 0, 3};
    EXPECT_FALSE(canvas->reloadLevel(bad.data(), bad.size()));
    // The records were not edited, so these are the bytes SetUp loaded; a refused reload must
    // leave the canvas able to take them.
    const std::vector<std::uint8_t> bytes = test::bytesOf(level);
    ASSERT_TRUE(canvas->reloadLevel(bytes.data(), bytes.size())) << "the last good level loads again";
    EXPECT_TRUE(canvas->getEngine()->isReady());
}

TEST(EngineNotice, IsDrawnOverTheBottomOfEveryFrameUntilItIsCleared) {
    LevelData level = LevelData::minimal();
    level.font.setColor(1, 250, 20, 10);                              // red 250, green 20, blue 10
    // With solid glyphs, a pixel inside a character has the font's colour 1, whatever the letter
    // is.
    std::fill(level.font.pixels.begin(), level.font.pixels.end(), 1); // every glyph a full block
    std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
    const std::vector<std::uint8_t> bytes = test::bytesOf(level);
    ASSERT_TRUE(canvas->loadLevel(bytes.data(), bytes.size()));
    canvas->resize(640, 400);
    Engine* engine = canvas->getEngine();
    canvas->renderFrame();
    // Copied out, because later frames are drawn over the picture this pointer leads to.
    const std::vector<std::uint8_t> plain(canvas->getPicture(),
                                          canvas->getPicture() + 400 * Canvas3D::stride);

    // The text has 100 characters, so at no more than 68 to a line it needs at least two lines.
    const std::string message = "level.toml:12:3: error: unknown key 'flor_material' in zone 'hall', "
                                "which the compiler does not know";
    engine->setNotice(message);
    ASSERT_NE(engine->getNotice(), nullptr);
    const Text& notice = *engine->getNotice();
    ASSERT_EQ(notice.getCount(), 2) << "wrapped at a blank to fit the picture's width";
    std::string joined;
    for (int i = 0; i < notice.getCount(); ++i) {
        const std::string line = notice.getLines()[std::size_t(i)]->text.data();
        EXPECT_LE(line.size(), 68u) << line;
        // Nothing is put between the lines, so the comparison below also shows that wrapping loses
        // no blank.
        joined += line;
    }
    EXPECT_EQ(joined, message);
    const int firstRow = notice.getLines()[0]->y;
    EXPECT_EQ(notice.getLines()[1]->y, firstRow + 13);
    // Two lines of 13 rows take 26, and the last must end within the 400 rows of the picture.
    EXPECT_LE(firstRow + 26, 400);
    EXPECT_GE(firstRow, 300);

    canvas->renderFrame();
    const std::uint8_t* shown = canvas->getPicture();
    const std::uint8_t* ink = shown + firstRow * Canvas3D::stride + 10 * 3;
    // Column 10 of the notice's first row, at three bytes a pixel. The extra parentheses keep the
    // macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ((std::array<int, 3>{ink[0], ink[1], ink[2]}), (std::array<int, 3>{250, 20, 10}));
    EXPECT_EQ(std::memcmp(shown, plain.data(), std::size_t(firstRow) * Canvas3D::stride), 0)
        << "above the notice the frame is the scene's";
    engine->setNotice("");
    EXPECT_EQ(engine->getNotice(), nullptr);
    canvas->renderFrame();
    // All 400 rows are compared, so ink left where the notice stood would show.
    EXPECT_EQ(std::memcmp(canvas->getPicture(), plain.data(), plain.size()), 0);
}

} // namespace
} // namespace quarnel
