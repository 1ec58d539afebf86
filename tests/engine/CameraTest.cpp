#include "engine/Camera.h"

#include "animation/Animation.h"
#include "animation/AnimationManager.h"
#include "io/DataInputStream.h"
#include "levelfile/DataOutputStream.h"
#include "levelfile/MapWriter.h"
#include "support/LogCapture.h"
#include "world/Map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace quarnel {
namespace {

// The collision tests run in the view space of the last frame; these fixtures put the eye at the
// world origin looking along +z, so world and view space coincide and tiles are placed directly.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        camera = Camera::instance();
        map = Map::instance();
        camera->heading.set(0.0f, 0.0f, 1.0f);
        camera->currentZone = 1;
    }
    void TearDown() override {
        delete camera;
        delete map;
        delete AnimationManager::instance();
    }

    Zone& zone(int id) {
        auto z = std::make_unique<Zone>();
        z->id = id;
        map->zones.push_back(std::move(z));
        return *map->zones.back();
    }

    // A quad facing the eye (its behind side towards the origin) across the z axis at depth z.
    static std::unique_ptr<Tile> across(float z, TileKind kind) {
        return quad(Vec(-50, -50, z), Vec(-50, 50, z), Vec(50, 50, z), Vec(50, -50, z), kind);
    }
    // A floor at height y below the eye, seen from above.
    static std::unique_ptr<Tile> floorAt(float y) {
        return quad(Vec(-100, y, -100), Vec(-100, y, 100), Vec(100, y, 100), Vec(100, y, -100),
                    TileKind::Floor);
    }
    static std::unique_ptr<Tile> quad(Vec a, Vec b, Vec c, Vec d, TileKind kind) {
        auto tile = std::make_unique<Tile>();
        tile->vertexCount = 4;
        const Vec corners[5] = {a, b, c, d, a};
        for (int i = 0; i < 5; ++i) {
            tile->vertices[i].set(corners[i].x, corners[i].y, corners[i].z, 0.0f, 0.0f);
        }
        tile->fromPoints(tile->vertices[0], tile->vertices[2], tile->vertices[1]);
        tile->resetWork();
        tile->kind = kind;
        tile->zoneId = 1;
        tile->animationId = -1;
        return tile;
    }

    Camera* camera = nullptr;
    Map* map = nullptr;
};

TEST_F(CameraTest, WalkAndStrafeMoveOneStepOfTwenty) {
    struct Case {
        const char* name;
        std::int32_t walk, strafe;
        Vec moved;
    };
    const Case cases[] = {{"forward", Camera::Forward, 0, {0, 0, 20}},
                          {"backward", Camera::Backward, 0, {0, 0, -20}},
                          {"right", 0, Camera::Right, {20, 0, 0}},
                          {"left", 0, Camera::Left, {-20, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera->position.setZero();
        camera->walkState = c.walk;
        camera->strafeState = c.strafe;
        camera->update();
        EXPECT_FLOAT_EQ(camera->position.x, c.moved.x);
        EXPECT_FLOAT_EQ(camera->position.y, 0.0f); // the first bob offset is sin(0)
        EXPECT_FLOAT_EQ(camera->position.z, c.moved.z);
    }
}

TEST_F(CameraTest, HeadBobFollowsTheCounterOnlyWhenWalkingForward) {
    camera->walkState = Camera::Forward;
    float offsets[21];
    for (float& offset : offsets) {
        camera->update();
        offset = camera->bobOffset;
        EXPECT_FLOAT_EQ(camera->position.y, camera->bobOffset); // the bob replaces, never accumulates
    }
    EXPECT_EQ(offsets[0], 0.0f);
    EXPECT_NEAR(offsets[5], 1.0f, 1e-6);
    EXPECT_GT(offsets[10], 0.0f);
    EXPECT_LT(offsets[10], 0.01f);
    EXPECT_NEAR(offsets[15], -1.0f, 1e-4);
    EXPECT_EQ(camera->bobCounter, 0); // 21 frames per cycle
    camera->update();
    EXPECT_EQ(camera->bobOffset, 0.0f);

    camera->walkState = Camera::Backward;
    camera->update();
    EXPECT_EQ(camera->bobCounter, 1); // walking backward does not bob
}

TEST_F(CameraTest, WallsBlockWithinThirtyUnits) {
    for (float depth : {25.0f, 35.0f}) {
        SCOPED_TRACE(depth);
        map->zones.clear();
        zone(1).tiles.push_back(across(depth, TileKind::Wall));
        camera->position.setZero();
        camera->walkState = Camera::Forward;
        camera->update();
        EXPECT_EQ(camera->position.z, depth < 30.0f ? 0.0f : 20.0f);
    }
    // Walking backward probes behind the eye, where there is no wall.
    camera->position.setZero();
    map->zones.clear();
    zone(1).tiles.push_back(across(25.0f, TileKind::Wall));
    camera->walkState = Camera::Backward;
    camera->update();
    EXPECT_EQ(camera->position.z, -20.0f);
}

TEST_F(CameraTest, PortalsWithinOneStepAreCrossed) {
    for (float depth : {15.0f, 25.0f}) {
        SCOPED_TRACE(depth);
        map->zones.clear();
        auto portal = across(depth, TileKind::Portal);
        portal->targetZone = 7;
        zone(1).tiles.push_back(std::move(portal));
        camera->currentZone = 1;
        camera->position.setZero();
        camera->walkState = Camera::Forward;
        camera->update();
        EXPECT_EQ(camera->currentZone, depth < 20.0f ? 7 : 1);
        EXPECT_EQ(camera->position.z, 20.0f);
    }
}

TEST_F(CameraTest, ADoorAheadIsTriggeredOnEveryStep) {
    DataOutputStream out;
    AnimationRecord record;
    record.kind = 1;
    MapWriter::writeAnimations(out, {record});
    const std::vector<std::uint8_t>& bytes = out.bytes();
    DataInputStream in(bytes.data(), bytes.size());
    AnimationManager* animations = AnimationManager::instance();
    animations->load(in);
    Animation* door = animations->find(1);
    ASSERT_NE(door, nullptr);

    auto wall = across(150.0f, TileKind::Wall);
    wall->animationId = 1;
    zone(1).tiles.push_back(std::move(wall));
    camera->walkState = Camera::Forward;
    camera->update();
    EXPECT_EQ(door->running, 1);
    EXPECT_EQ(camera->position.z, 20.0f); // 150 units away the wall does not block

    door->running = 0;
    camera->update(); // the wall is not moved with the camera here, so it is still ahead
    EXPECT_EQ(door->running, 1);
}

TEST_F(CameraTest, FloorFollowingKeepsTheEyeAboveTheFloor) {
    camera->eyeHeight = 64;
    zone(1).tiles.push_back(floorAt(-40.0f));
    camera->walkState = Camera::Backward;
    camera->update();
    EXPECT_FLOAT_EQ(camera->position.y, 24.0f); // 64 above the floor at -40
    EXPECT_EQ(camera->position.z, -20.0f);

    // A floor beyond twice the eye height is out of reach: the camera flies on.
    map->zones.clear();
    zone(1).tiles.push_back(floorAt(-200.0f));
    camera->position.setZero();
    camera->update();
    EXPECT_EQ(camera->position.y, 0.0f);
}

TEST_F(CameraTest, FloorFollowingTakesAnyEyeHeightTheFileGives) {
    // Twice these heights does not fit an int: the probe still reaches twice as far, and the eye
    // still ends eyeHeight above the floor (up to float rounding).
    for (std::int32_t height :
         {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()}) {
        map->zones.clear();
        zone(1).tiles.push_back(floorAt(-40.0f));
        camera->position.setZero();
        camera->eyeHeight = height;
        camera->walkState = Camera::Backward;
        camera->update();
        if (height > 0) {
            EXPECT_FLOAT_EQ(camera->position.y, static_cast<float>(height)) << height;
        } else {
            EXPECT_EQ(camera->position.y, 0.0f) << height; // a probe upwards finds no floor
        }
    }
}

TEST_F(CameraTest, ClimbTurnAndPitch) {
    zone(1).tiles.push_back(across(5.0f, TileKind::Wall));
    camera->climbState = Camera::Up;
    camera->update();
    camera->update();
    EXPECT_EQ(camera->position.y, 40.0f); // climbing passes through anything

    camera->climbState = 0;
    camera->turnState = Camera::TurnRight;
    Vec expected(0.0f, 0.0f, 1.0f);
    expected.rotateY(camera->turnSpeed);
    camera->update();
    EXPECT_EQ(camera->heading.x, expected.x);
    EXPECT_EQ(camera->heading.z, expected.z);
    EXPECT_EQ(camera->viewDirection.x, expected.x); // the view turns with the heading
    EXPECT_EQ(camera->viewDirection.z, expected.z);

    camera->turnState = 0;
    camera->pitchState = Camera::PitchPlus;
    camera->update();
    Vec pitched(0.0f, 0.0f, 1.0f);
    pitched.rotateX(degToRad(1.0f));
    EXPECT_FLOAT_EQ(camera->viewDirection.y, pitched.y);
}

// How far the view direction's horizontal part strays from the heading's line, and its length
// along the heading.
float sideways(const Camera& c) {
    return c.viewDirection.x * c.heading.z - c.viewDirection.z * c.heading.x;
}
float along(const Camera& c) {
    return c.viewDirection.x * c.heading.x + c.viewDirection.z * c.heading.z;
}

TEST_F(CameraTest, TheTiltKeysTiltTheViewAtAnyHeadingAndTurningKeepsTheTilt) {
    const float down10 = static_cast<float>(std::sin(10.0 * 0.017453289));
    const float cos10 = static_cast<float>(std::cos(10.0 * 0.017453289));
    const Vec headings[] = {{0, 0, 1}, {1, 0, 0}, {1, 0, 6.123234e-17f}, {-1, 0, 0}, {0, 0, -1}, {0.6f, 0, 0.8f}};
    for (const Vec& h : headings) {
        SCOPED_TRACE(testing::Message() << h.x << " " << h.z);
        camera->heading = h;
        camera->viewDirection = h;
        camera->pitchState = Camera::PitchPlus; // the up arrow: looks down, as the mouse moved down
        for (int i = 0; i < 10; ++i) {
            camera->update();
        }
        EXPECT_NEAR(camera->viewDirection.y, -down10, 1e-5);
        EXPECT_NEAR(along(*camera), cos10, 1e-5);
        EXPECT_NEAR(sideways(*camera), 0.0f, 1e-6);

        camera->pitchState = 0;
        camera->turnState = Camera::TurnLeft;
        const float tilted = camera->viewDirection.y;
        for (int i = 0; i < 30; ++i) {
            camera->update();
        }
        EXPECT_EQ(camera->viewDirection.y, tilted); // turning keeps the tilt
        EXPECT_NEAR(along(*camera), cos10, 1e-5);
        EXPECT_NEAR(sideways(*camera), 0.0f, 1e-5);

        camera->turnState = 0;
        camera->pitchState = Camera::PitchMinus;
        for (int i = 0; i < 10; ++i) {
            camera->update();
        }
        EXPECT_NEAR(camera->viewDirection.y, 0.0f, 1e-5);
        EXPECT_NEAR(along(*camera), 1.0f, 1e-5);
        camera->pitchState = 0;
    }

    // Looking along +z the tilt is the plain rotation about x, step for step, up to the steepest
    // view; there it stops, looking down or up, however long the key is held.
    const float steepest = static_cast<float>(std::sin(Camera::maxPitchDegrees * 0.017453289));
    for (const int state : {Camera::PitchPlus, Camera::PitchMinus}) {
        SCOPED_TRACE(state);
        const float sign = state == Camera::PitchPlus ? 1.0f : -1.0f;
        camera->heading.set(0.0f, 0.0f, 1.0f);
        camera->viewDirection.set(0.0f, 0.0f, 1.0f);
        camera->pitchState = state;
        Vec rotated(0.0f, 0.0f, 1.0f);
        for (int i = 0; i < 200; ++i) {
            camera->update();
            rotated.rotateX(sign * camera->pitchSpeed);
            if (i + 1 < static_cast<int>(Camera::maxPitchDegrees)) {
                ASSERT_EQ(camera->viewDirection.y, rotated.y) << i;
                ASSERT_EQ(camera->viewDirection.z, rotated.z) << i;
            }
            ASSERT_LE(-sign * camera->viewDirection.y, steepest + 1e-6f) << i;
            ASSERT_GT(camera->viewDirection.z, 0.0f) << i; // never over the top, never backwards
        }
        EXPECT_NEAR(camera->viewDirection.y, -sign * steepest, 1e-6);
    }
    camera->pitchState = Camera::PitchPlus;

    // A view direction off the heading's line (the camera without a section looks along +z while
    // heading along -x) is tilted from where the heading points, keeping its own tilt.
    camera->heading.set(-1.0f, 0.0f, 0.0f);
    camera->viewDirection.set(0.0f, 0.0f, 1.0f);
    camera->update();
    EXPECT_NEAR(camera->viewDirection.y, -std::sin(0.017453289), 1e-6);
    EXPECT_NEAR(camera->viewDirection.x, -std::cos(0.017453289), 1e-6);
    EXPECT_NEAR(camera->viewDirection.z, 0.0f, 1e-6);
}

TEST_F(CameraTest, TurnSpeedFollowsTheFrameRateBetweenTenAndHundred) {
    const float initial = degToRad(2.0f);
    struct Case {
        float fps;
        float speed;
    };
    const Case cases[] = {{50.0f, degToRad(2.0f) * (40.0f / 50.0f)},
                          {10.0f, initial},
                          {100.0f, initial},
                          {0.0f, initial},
                          {99.0f, degToRad(2.0f) * (40.0f / 99.0f)}};
    for (const Case& c : cases) {
        camera->turnSpeed = initial;
        camera->adjustTurnSpeed(c.fps);
        EXPECT_EQ(camera->turnSpeed, c.speed) << c.fps;
    }
    EXPECT_NEAR(degToRad(2.0f) * (40.0f / 50.0f), degToRad(1.6f), 1e-7);
}

TEST_F(CameraTest, LoadReadsTheSectionAndKeepsDefaultsWhenItIsMissing) {
    {
        test::LogCapture log;
        DataInputStream empty(nullptr, 0);
        delete camera;
        camera = Camera::instance();
        camera->load(empty);
        EXPECT_EQ(log.lines(),
                  std::vector<std::string>{"ERROR: Camera::load - std::ios_base::failure Exception"});
        EXPECT_EQ(camera->currentZone, 2);
        EXPECT_EQ(camera->heading.x, -1.0f);
        EXPECT_EQ(camera->viewDirection.z, 1.0f);
    }
    CameraRecord record;
    record.currentZone = 5;
    record.eyeHeight = 48;
    record.position = {1.5, 2.25, 0.1};
    record.heading = {0, 0, 1};
    record.viewDirection = {0, 1, 0};
    DataOutputStream out;
    MapWriter::writeCamera(out, record);
    ASSERT_EQ(out.bytes().size(), 80u);
    {
        // Cut inside the view direction: the position and heading arrive, the view direction does not.
        DataInputStream in(out.bytes().data(), 72);
        test::LogCapture log;
        camera->load(in);
        EXPECT_EQ(log.errors().size(), 1u);
        EXPECT_EQ(camera->currentZone, 5);
        EXPECT_EQ(camera->eyeHeight, 48);
        EXPECT_EQ(camera->position.z, 0.1f);
        EXPECT_EQ(camera->heading.z, 1.0f);
        EXPECT_EQ(camera->viewDirection.y, 0.0f);
    }
    DataInputStream in(out.bytes().data(), out.bytes().size());
    camera->load(in);
    EXPECT_EQ(camera->viewDirection.y, 1.0f);
    EXPECT_EQ(in.remaining(), 0);
}

} // namespace
} // namespace quarnel
