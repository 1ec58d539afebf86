#include "engine/Engine.h"

#include "engine/Camera.h"
#include "engine/Canvas3D.h"
#include "engine/EngineIO.h"
#include "support/TestLevels.h"
#include "world/Map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace quarnel {
namespace {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        canvas.reset(Canvas3D::instance());
        engine = canvas->getEngine();
        std::vector<std::uint8_t> bytes = test::bytesOf(test::fullLevel());
        ASSERT_TRUE(EngineIO::instance()->load(bytes.data(), bytes.size()));
    }
    std::unique_ptr<Canvas3D> canvas;
    Engine* engine = nullptr;
};

TEST_F(EngineTest, NothingMovesBeforeResize) {
    Camera* camera = engine->getCamera();
    camera->walkState = Camera::Forward;
    engine->renderFrame();
    EXPECT_EQ(camera->position.z, 0.0f);
    EXPECT_TRUE(engine->getVisibleTiles().empty());
    EXPECT_EQ(engine->getFrustum(), nullptr);
}

TEST_F(EngineTest, AFrameMovesTheCameraFirstThenSeesFromThere) {
    canvas->resize(640, 400);
    Camera* camera = engine->getCamera();
    camera->walkState = Camera::Forward;
    engine->renderFrame();
    EXPECT_EQ(camera->position.z, 20.0f); // step 1 ran before the view was built
    EXPECT_EQ(engine->getTranslation().m[14], -20.0f);
    EXPECT_FALSE(engine->isInFrame());

    // From inside the first box looking along +z: the far wall, floor, ceiling and side walls,
    // and through the portal in the x = high wall nothing, since it is beside the view.
    const std::vector<Tile*>& tiles = engine->getVisibleTiles();
    ASSERT_FALSE(tiles.empty());
    Zone* first = engine->getMap()->findZone(1);
    for (Tile* tile : tiles) {
        EXPECT_EQ(tile->zoneId, 1);
    }
    const Tile* farWall = first->tiles[5].get();
    const Tile* nearWall = first->tiles[4].get();
    EXPECT_NE(std::find(tiles.begin(), tiles.end(), farWall), tiles.end());
    EXPECT_EQ(std::find(tiles.begin(), tiles.end(), nearWall), tiles.end()); // behind the eye
}

TEST_F(EngineTest, TurningTowardsThePortalShowsTheZoneBehindIt) {
    canvas->resize(640, 400);
    Camera* camera = engine->getCamera();
    camera->heading.set(1.0f, 0.0f, 0.0f);
    camera->viewDirection.set(1.0f, 0.0f, 0.0f);
    engine->renderFrame();
    const std::vector<Tile*>& tiles = engine->getVisibleTiles();
    bool secondZone = std::any_of(tiles.begin(), tiles.end(), [](Tile* t) { return t->zoneId == 2; });
    EXPECT_TRUE(secondZone);
    // Depth first: the zone behind the portal comes before the portal itself.
    auto portal =
        std::find_if(tiles.begin(), tiles.end(), [](Tile* t) { return t->kind == TileKind::Portal; });
    ASSERT_NE(portal, tiles.end());
    auto behind = std::find_if(tiles.begin(), tiles.end(), [](Tile* t) { return t->zoneId == 2; });
    EXPECT_LT(behind - tiles.begin(), portal - tiles.begin());
}

TEST(EngineFirstFrameTest, AWalkOnTheFirstFrameKeepsTheEyeHeight) {
    // A camera that walks on the very first frame follows the floor as on any later one.
    std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
    std::vector<std::uint8_t> bytes = test::bytesOf(LevelData::minimal());
    ASSERT_TRUE(EngineIO::instance()->load(bytes.data(), bytes.size()));
    canvas->resize(640, 400);
    Camera* camera = canvas->getEngine()->getCamera();
    canvas->keyEvent(0x57, true); // W
    canvas->renderFrame();
    canvas->keyEvent(0x57, false);
    EXPECT_EQ(camera->position.z, 20.0f);
    EXPECT_EQ(camera->position.y, 64.0f); // the eye height above the floor at y = 0; the bob starts at 0
    for (int i = 0; i < 5; ++i) {
        canvas->renderFrame();
    }
    EXPECT_EQ(camera->position.y, 64.0f);
    canvas->keyEvent(0x57, true); // walking on keeps it there
    for (int i = 0; i < 5; ++i) {
        canvas->renderFrame();
    }
    EXPECT_NEAR(camera->position.y - camera->bobOffset, 64.0f, 1e-4);
}

} // namespace
} // namespace quarnel
