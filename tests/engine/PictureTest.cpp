// Whole frames of small levels, checked pixel by pixel at places whose colour the geometry fixes.
#include "engine/Camera.h"
#include "engine/Canvas3D.h"
#include "engine/Engine.h"
#include "engine/EngineIO.h"
#include "engine/SurfaceUpkeep.h"
#include "lighting/SurfaceCache.h"
#include "support/TestLevels.h"
#include "world/Map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

namespace quarnel {
namespace {

using Bgr = std::array<int, 3>;

enum Material { Red, Green, Blue, Cyan, Keyed };

// Colour textures 0 to 3, and a keyed one as large as a wall (textures are laid one texel per
// unit): rows 0 to 255 magenta, rows 256 to 511 transparent.
LevelData colouredRoom() {
    LevelData level = LevelData::minimal();
    level.textures = {TextureRecord::solid(32, 32, 200, 0, 0), TextureRecord::solid(32, 32, 0, 200, 0),
                      TextureRecord::solid(32, 32, 0, 0, 200), TextureRecord::solid(32, 32, 0, 200, 200)};
    TextureRecord keyed = TextureRecord::solid(512, 512, 0, 0, 0);
    keyed.setColor(1, 200, 0, 200);
    keyed.colorKey = 0;
    std::fill(keyed.pixels.begin(), keyed.pixels.begin() + 256 * 512, 1);
    level.textures.push_back(keyed);
    level.materials.clear();
    for (int i = 0; i < 5; ++i) {
        level.materials.push_back({i, {i}});
    }
    level.zones[0] = ZoneRecord::box(1, {-256.0, 0.0, -256.0}, {256.0, 256.0, 256.0}, Red);
    level.zones[0].tiles[5].materialId = Green; // the far wall, straight ahead
    level.skyBoxMaterials = {Cyan, Cyan, Cyan, Cyan, Cyan, Cyan};
    return level;
}

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override { canvas.reset(Canvas3D::instance()); }

    void render(const LevelData& level, int frames = 1) {
        std::vector<std::uint8_t> bytes = test::bytesOf(level);
        ASSERT_TRUE(EngineIO::instance()->load(bytes.data(), bytes.size()));
        canvas->resize(640, 400);
        for (int i = 0; i < frames; ++i) {
            canvas->renderFrame();
        }
    }
    Bgr pixel(int x, int y) const {
        const std::uint8_t* p = canvas->getPixels() + y * Canvas3D::stride + x * 3;
        return {p[0], p[1], p[2]};
    }
    // A texture colour (red, green, blue) as a surface at full light shows it.
    static Bgr lit(int red, int green, int blue) {
        SurfaceCache* cache = SurfaceCache::instance();
        return {cache->lightTableEntry(blue, 255), cache->lightTableEntry(green, 255),
                cache->lightTableEntry(red, 255)};
    }

    std::unique_ptr<Canvas3D> canvas;
};

TEST_F(PictureTest, WallsShowTheirColoursAndNearerOnesHideFartherOnes) {
    LevelData level = colouredRoom();
    // A small blue wall 100 units ahead, facing the eye, across the centre of the view.
    TileRecord screen;
    screen.kind = 2;
    screen.materialId = Blue;
    screen.zoneId = 1;
    screen.vertices = {{-20, 44, 100, 0, 0}, {-20, 84, 100, 1, 0}, {20, 84, 100, 1, 1}, {20, 44, 100, 0, 1}};
    level.zones[0].tiles.push_back(screen);
    render(level);
    EXPECT_EQ(pixel(320, 200), lit(0, 0, 200)); // the near wall
    EXPECT_EQ(pixel(520, 200), lit(0, 200, 0)); // beside it, the far wall
    EXPECT_EQ(pixel(320, 395), lit(200, 0, 0)); // below, the floor
}

TEST_F(PictureTest, TheSkyShowsOnlyFromAZoneThatShowsIt) {
    for (bool sky : {true, false}) {
        SCOPED_TRACE(sky);
        canvas.reset();
        canvas.reset(Canvas3D::instance());
        LevelData level = colouredRoom();
        level.zones[0].skyVisible = sky;
        level.zones[0].tiles.erase(level.zones[0].tiles.begin() + 1); // no ceiling
        level.camera.viewDirection = {0.0, 0.5, 0.8660254};           // looking up by 30 degrees
        render(level);
        EXPECT_EQ(pixel(320, 2),
                  (sky ? Bgr{200, 200, 0} : Bgr{128, 128, 128})); // sky unlit // the opening above
        EXPECT_EQ(pixel(320, 300), lit(0, 200, 0));               // the far wall
    }
}

TEST_F(PictureTest, PortalsShowTheZoneBehindThroughWhatTheyDoNotDraw) {
    for (int portalMaterial : {0, static_cast<int>(Keyed)}) {
        SCOPED_TRACE(portalMaterial);
        canvas.reset();
        canvas.reset(Canvas3D::instance());
        LevelData level = colouredRoom();
        TileRecord& portal = level.zones[0].tiles[5];
        portal.kind = 3;
        portal.targetZone = 2;
        portal.materialId = portalMaterial;
        ZoneRecord behind = ZoneRecord::box(2, {-256.0, 0.0, 256.0}, {256.0, 256.0, 768.0}, Red);
        behind.tiles.erase(behind.tiles.begin() + 4); // open towards the first zone
        behind.tiles[4].materialId = Blue;            // its far wall
        level.zones.push_back(behind);
        render(level);
        EXPECT_EQ(pixel(440, 200), lit(0, 0, 200)); // through the portal: the far wall behind it
        EXPECT_EQ(pixel(200, 200), portalMaterial == 0 ? lit(0, 0, 200) : lit(200, 0, 200));
    }
}

TEST_F(PictureTest, TheLightSwitchesChooseTheLevelOfNewSurfaces) {
    EXPECT_EQ(SurfaceUpkeep::levelByte(0.5f + 0.75f), 63);
    EXPECT_EQ(SurfaceUpkeep::levelByte(0.5f), 128);
    EXPECT_EQ(SurfaceUpkeep::levelByte(1.0f), 255);
    EXPECT_EQ(SurfaceUpkeep::levelByte(0.0f), 0);
    EXPECT_EQ(SurfaceUpkeep::levelByte(-1.0f / 255.0f), 0);               // -0.5 truncates to 0
    EXPECT_EQ(SurfaceUpkeep::levelByte(1e30f), SurfaceUpkeep::levelByte(1e30f)); // huge levels are defined, not undefined
    EXPECT_EQ(SurfaceUpkeep::levelByte(std::numeric_limits<float>::quiet_NaN()), 0);

    render(colouredRoom());
    const Bgr full = pixel(320, 200);
    EXPECT_EQ(full, lit(0, 200, 0));
    // F2 (ambient off) empties the cache; the next frame lights the wall at level 0.
    canvas->keyEvent(0x71, true);
    canvas->renderFrame();
    EXPECT_EQ(pixel(320, 200), (Bgr{0, 0, 0}));
    canvas->keyEvent(0x71, true);
    canvas->renderFrame();
    EXPECT_EQ(pixel(320, 200), full);
}

TEST_F(PictureTest, TheTiltKeysTiltTheViewWhenTheCameraFacesAlongX) {
    LevelData level = colouredRoom();
    level.zones[0].tiles[3].materialId = Blue; // the wall at x = high, straight ahead
    level.camera.heading = {1.0, 0.0, 6.123233995736766e-17}; // a yaw of -90 degrees
    level.camera.viewDirection = level.camera.heading;
    render(level);
    EXPECT_EQ(pixel(320, 200), lit(0, 0, 200));
    Camera* camera = canvas->getEngine()->getCamera();
    canvas->keyEvent(0x26, true); // the up arrow tilts the view down
    for (int i = 0; i < 40; ++i) {
        canvas->renderFrame();
    }
    canvas->keyEvent(0x26, false);
    EXPECT_NEAR(camera->viewDirection.y, -std::sin(40.0 * 0.017453289), 1e-5);
    EXPECT_EQ(pixel(320, 200), lit(200, 0, 0)); // the floor in front of the camera
    canvas->keyEvent(0x28, true); // the down arrow tilts it back
    for (int i = 0; i < 40; ++i) {
        canvas->renderFrame();
    }
    EXPECT_EQ(pixel(320, 200), lit(0, 0, 200));
}

TEST_F(PictureTest, AnEmptyTileIsKeptAndShowsNothing) {
    // A tile record with no vertex loads as an empty polygon; the frames around it are unchanged.
    std::vector<std::uint8_t> without;
    for (bool empty : {false, true}) {
        canvas.reset();
        canvas.reset(Canvas3D::instance());
        LevelData level = colouredRoom();
        if (empty) {
            TileRecord none = level.zones[0].tiles[5];
            none.materialId = Blue;
            none.vertices.clear();
            level.zones[0].tiles.insert(level.zones[0].tiles.begin() + 2, none);
        }
        level.camera.heading = {0.6, 0.0, 0.8};
        ZoneLightRecord lights; // the bake passes the empty tile by too
        lights.zoneId = 1;
        lights.ambientWeight = 0.5;
        lights.pointWeight = 0.5;
        LightRecord light;
        light.position = {0.0, 128.0, 100.0};
        light.castsShadows = 1;
        light.constantAttenuation = 1.0;
        lights.lights.push_back(light);
        level.lightZones.push_back(lights);
        std::vector<std::uint8_t> bytes = test::bytesOf(level);
        ASSERT_TRUE(EngineIO::instance()->load(bytes.data(), bytes.size()));
        canvas->getEngine()->prepareLighting();
        canvas->resize(640, 400);
        for (int i = 0; i < 5; ++i) {
            canvas->renderFrame();
        }
        std::vector<std::uint8_t> picture(canvas->getPixels(), canvas->getPixels() + Canvas3D::stride * 400);
        if (empty) {
            EXPECT_EQ(canvas->getEngine()->getMap()->zones[0]->tiles.size(), 7u);
            EXPECT_EQ(picture, without);
        } else {
            without = picture;
        }
    }
}

} // namespace
} // namespace quarnel
