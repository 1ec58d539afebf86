/*
 * Drives the canvas facade through its public calls and checks what reaches the engine, the
 * renderer and the frame buffer behind it. Canvas and engine are process-wide singletons, so the
 * tests own the pointer that instance() returns, and deleting it clears the way for the next
 * canvas. A picture size other than 640 x 400 is chosen first, resize then builds the buffer, and
 * only after that do frames and actions have an effect. FacadeRun packs these steps together with
 * a loaded level and a virtual clock.
 */
#include "engine/Canvas3D.h"
#include "base/Clock.h"
#include "base/VirtualTimeSource.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "lighting/SurfaceCache.h"
#include "raster/Renderer.h"
#include "support/TestLevels.h"
#include "visibility/Frustum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace quarnel {
namespace {

// Puts the bytes together lowest first, whatever the byte order of the host. The shifts run on
// unsigned values so that the top byte cannot overflow a signed int; the final cast brings the
// sign back, so 70 FE FF FF reads as -400.
std::int32_t little32(const std::uint8_t* at) {
    return static_cast<std::int32_t>(std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 |
                                     std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24);
}

// Deleting the canvas also clears what instance() returns, so the next call makes a new one. The
// new address is not compared with the old, since the allocator may hand the same one out again.
TEST(Canvas3D, AccessorReturnsOneObjectUntilItIsDestroyed) {
    Canvas3D* first = Canvas3D::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Canvas3D::instance(), first);
    EXPECT_TRUE(Engine::exists()); // the facade made the engine
    EXPECT_EQ(Engine::instance(), first->getEngine());
    delete first;
    EXPECT_FALSE(Canvas3D::exists());
    EXPECT_FALSE(Engine::exists()); // the facade destroyed the engine it owns
    std::unique_ptr<Canvas3D> second(Canvas3D::instance());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Canvas3D::instance(), second.get());
}

TEST(Canvas3D, ResizeBuildsTheFrameBufferWithItsHeader) {
    std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
    EXPECT_EQ(canvas->getPixels(), nullptr);
    canvas->resize(640, 400);
    const std::vector<std::uint8_t>& bitmap = canvas->getBitmap();
    // 640 * 400 pixels of 3 bytes are 768000, and the header in front adds 40.
    ASSERT_EQ(bitmap.size(), 768040u);
    EXPECT_EQ(Canvas3D::stride, 1920);
    const std::uint8_t* h = bitmap.data();
    EXPECT_EQ(little32(h + 0), 40);
    EXPECT_EQ(little32(h + 4), 640);
    // A negative height in a Windows bitmap header means that the first row in memory is the top
    // one.
    EXPECT_EQ(little32(h + 8), -400);
    EXPECT_EQ(h[12] | h[13] << 8, 1);
    EXPECT_EQ(h[14] | h[15] << 8, 24);
    for (int i = 16; i < 40; ++i) {
        EXPECT_EQ(h[i], 0) << "header byte " << i;
    }
    // The pixels have no allocation of their own: they lie in the bitmap vector behind the header,
    // so the pointer holds only while that vector keeps its storage.
    EXPECT_EQ(canvas->getPixels(), bitmap.data() + 40);
    EXPECT_EQ(canvas->getPictureWidth(), 640);
    EXPECT_EQ(canvas->getPictureHeight(), 400);
    EXPECT_TRUE(canvas->getEngine()->isReady());
    EXPECT_EQ(canvas->getEngine()->getPixels(), canvas->getPixels());
}

TEST(Canvas3D, AChosenPictureSizeGetsItsFrameBufferFrustumAndViewport) {
    // The frustum's figures for each size, worked out by hand from its construction: half the
    // width over tan(30 degrees) truncated, the far plane 4000 beyond, the far corner scaled out.
    struct Case {
        // For 640 x 400, 320 / tan(30 degrees) is 554.26, cut to 554, and far is 554 + 4000 =
        // 4554. The corner is 320 * 4554 / 554 = 2630.47 across and 200 * 4554 / 554 = 1644.04 up.
        int width, height, projection, far;
        float farHalfWidth, farHalfHeight;
    };
    const Case cases[] = {
        {640, 400, 554, 4554, 2630.4695f, 1644.0432f},    {1280, 800, 1108, 5108, 2950.4695f, 1844.0432f},
        {1920, 1080, 1662, 5662, 3270.4695f, 1839.6390f}, {16, 16, 13, 4013, 2469.5386f, 2469.5386f},
        {4096, 16, 3547, 7547, 4357.5576f, 17.021709f},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
        ASSERT_TRUE(canvas->setPictureSize(c.width, c.height)) << c.width << "x" << c.height;
        // The client area is 20 wider and 41 higher than the picture, so the offsets are 20 / 2 =
        // 10 and 41 / 2, cut to 20.
        canvas->resize(c.width + 20, c.height + 41);
        EXPECT_EQ(canvas->getPictureWidth(), c.width);
        EXPECT_EQ(canvas->getPictureHeight(), c.height);
        EXPECT_EQ(canvas->getOffsetX(), 10); // centred on the chosen picture, not on 640 x 400
        EXPECT_EQ(canvas->getOffsetY(), 20);
        EXPECT_EQ(canvas->getStride(), 3 * c.width);
        const std::vector<std::uint8_t>& bitmap = canvas->getBitmap();
        ASSERT_EQ(bitmap.size(), std::size_t(3) * c.width * c.height + 40);
        EXPECT_EQ(little32(bitmap.data() + 4), c.width);
        EXPECT_EQ(little32(bitmap.data() + 8), -c.height);

        Engine* engine = canvas->getEngine();
        ASSERT_TRUE(engine->isReady());
        EXPECT_EQ(engine->getWidth(), c.width);
        EXPECT_EQ(engine->getHeight(), c.height);
        const Frustum* frustum = engine->getFrustum();
        ASSERT_NE(frustum, nullptr);
        EXPECT_EQ(frustum->width, c.width);
        EXPECT_EQ(frustum->height, c.height);
        EXPECT_EQ(frustum->projectionDistance, c.projection) << c.width << "x" << c.height;
        EXPECT_EQ(frustum->farDistance, c.far);
        EXPECT_FLOAT_EQ(frustum->farCorners[1].x, c.farHalfWidth) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(frustum->farCorners[1].y, c.farHalfHeight);
        Renderer* renderer = Renderer::instance();
        EXPECT_EQ(renderer->getWidth(), c.width);
        EXPECT_EQ(renderer->getHeight(), c.height);
        EXPECT_EQ(renderer->getProjectionDistance(), c.projection); // the view's, for projecting
        // setViewport painted exactly the picture mid grey.
        const std::uint8_t* pixels = canvas->getPixels();
        const std::size_t bytes = std::size_t(3) * c.width * c.height;
        // The count takes in each byte of the picture, so a fill that stops a row or a column
        // short is noticed.
        EXPECT_EQ(std::count(pixels, pixels + bytes, std::uint8_t(128)), std::ptrdiff_t(bytes));
    }
}

TEST(Canvas3D, PictureSizesOutOfBoundsOrWithPaddedRowsAreRefused) {
    struct Case {
        int width, height;
        bool accepted;
    };
    // Both sides run from 16 to 4096, ends included, and 3 * width must be a multiple of 4: 1364 *
    // 3 = 4092 passes, 642 * 3 = 1926 does not. 4100 is a multiple of 4, so the upper bound alone
    // refuses it. The height has no such rule, as 767 shows.
    const Case cases[] = {
        {16, 16, true},     {4096, 4096, true},  {1280, 800, true}, {1364, 767, true}, {15, 400, false},
        {640, 15, false},   {4100, 400, false},  {640, 4097, false}, {0, 0, false},    {-640, 400, false},
        {1366, 768, false}, // 4098 bytes a row would need padding to 4100
        {642, 400, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Canvas3D::isPictureSize(c.width, c.height), c.accepted) << c.width << "x" << c.height;
        std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
        EXPECT_EQ(canvas->setPictureSize(c.width, c.height), c.accepted) << c.width << "x" << c.height;
        if (!c.accepted) {
            // A refused size leaves the picture as it was: 640 x 400.
            canvas->resize(640, 400);
            EXPECT_EQ(canvas->getPictureWidth(), 640);
            EXPECT_EQ(canvas->getPictureHeight(), 400);
            EXPECT_EQ(canvas->getBitmap().size(), Canvas3D::frameBufferSize);
        }
    }
}

TEST(Canvas3D, OffsetsCentreThePictureAndTruncateTowardZero) {
    struct Case {
        int width, height, offsetX, offsetY;
    };
    // An offset is (client - picture) / 2 in integer division: 643 gives 3 / 2 = 1, and 639 gives
    // -1 / 2 = 0, where rounding down would give -1. A client area smaller than the picture gets
    // negative offsets, as 600 gives -20.
    const Case cases[] = {{640, 400, 0, 0}, {600, 380, -20, -10}, {641, 401, 0, 0},
                          {643, 405, 1, 2}, {639, 399, 0, 0},     {800, 600, 80, 100}};
    for (const Case& c : cases) {
        std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
        canvas->resize(c.width, c.height);
        EXPECT_EQ(canvas->getOffsetX(), c.offsetX) << c.width;
        EXPECT_EQ(canvas->getOffsetY(), c.offsetY) << c.height;
        EXPECT_EQ(canvas->getClientWidth(), c.width);
        EXPECT_EQ(canvas->getClientHeight(), c.height);
    }
}

TEST(Canvas3D, NothingIsRenderedBeforeResize) {
    std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
    Engine* engine = canvas->getEngine();
    EXPECT_FALSE(engine->isReady());
    // Without a frame buffer the call returns and counts no frame, so it may come before the first
    // size is known.
    canvas->renderFrame();
    EXPECT_EQ(engine->getFrameCount(), 0u);
    canvas->resize(640, 400);
    canvas->renderFrame();
    EXPECT_EQ(engine->getFrameCount(), 1u);
    EXPECT_FALSE(engine->isInFrame());
}

// The full level with the camera in zone 1, loaded and sized, on a virtual clock the test owns.
class FacadeRun {
public:
    // The clock source goes in before the canvas is made, so that the engine is set up on virtual
    // time.
    FacadeRun() {
        Clock::setSource(&clock);
        LevelData level = test::fullLevel();
        level.camera.currentZone = 1;
        level.camera.position = {0.0, 64.0, 0.0};
        level.camera.heading = {0.0, 0.0, 1.0};
        level.camera.viewDirection = {0.0, 0.0, 1.0};
        const std::vector<std::uint8_t> bytes = test::bytesOf(level);
        canvas.reset(Canvas3D::instance());
        loaded = canvas->loadLevel(bytes.data(), bytes.size());
        canvas->resize(640, 400);
    }
    // The canvas goes first, while its clock source is still installed. The source is then taken
    // out, because it is a member that dies with this object.
    ~FacadeRun() {
        canvas.reset();
        Clock::setSource(nullptr);
    }
    // Time moves on before each render, so the frames are 10 ms apart whatever the speed of the
    // machine, and two runs can be compared exactly.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            clock.advanceMs(10);
            canvas->renderFrame();
        }
    }

    VirtualTimeSource clock{1000};
    std::unique_ptr<Canvas3D> canvas;
    // A constructor cannot hold a googletest ASSERT, so the result is kept for the test to check.
    bool loaded = false;
};

TEST(Canvas3D, ActionsMoveTheCameraAsTheirKeysDoAndHoldUntilReleased) {
    struct Case {
        int key;
        Action action;
    };
    const Case cases[] = {{Key::W, Action::WalkForward},
                          {Key::D, Action::TurnRight},
                          {Key::Up, Action::PitchPlus},
                          {Key::PageUp, Action::ClimbUp}};
    for (const Case& c : cases) {
        // The same run twice, once by the key and once by its action: the same camera at every step.
        std::array<FrameStatistics, 3> byKey{};
        std::array<FrameStatistics, 3> byAction{};
        for (int run = 0; run < 2; ++run) {
            FacadeRun facade;
            ASSERT_TRUE(facade.loaded);
            std::array<FrameStatistics, 3>& seen = run == 0 ? byKey : byAction;
            // Sends a single press or release. Nothing is repeated while the key is held, so five
            // frames of movement come from the state kept behind the canvas.
            const std::function<void(bool)> press = [&](bool pressed) {
                if (run == 0) {
                    facade.canvas->keyEvent(c.key, pressed);
                } else {
                    facade.canvas->actionEvent(c.action, pressed);
                }
            };
            facade.frames(1);
            seen[0] = facade.canvas->getStatistics();
            press(true);
            facade.frames(5);
            seen[1] = facade.canvas->getStatistics();
            press(false);
            facade.frames(5);
            seen[2] = facade.canvas->getStatistics();
        }
        // All three vectors count, as walking shifts the position while turning and pitching
        // change directions. The floats are compared exactly, which works because both runs take
        // the same 10 ms steps.
        const auto place = [](const FrameStatistics& s) {
            return std::array<std::array<float, 3>, 3>{s.position, s.heading, s.viewDirection};
        };
        EXPECT_NE(place(byAction[1]), place(byAction[0])) << "key " << c.key << ": the held action moves";
        EXPECT_EQ(place(byAction[2]), place(byAction[1])) << "key " << c.key << ": the release stops it";
        for (std::size_t i = 0; i < byKey.size(); ++i) {
            EXPECT_EQ(place(byAction[i]), place(byKey[i])) << "key " << c.key << ", step " << i;
        }
    }
}

// The refusal shows in the return value and leaves the setting untouched; the same press works
// once there is a size.
TEST(Canvas3D, ActionsAreRefusedBeforeResize) {
    std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
    EXPECT_FALSE(canvas->actionEvent(Action::SwitchStatistics, true));
    EXPECT_FALSE(canvas->getStatistics().statisticsOn);
    canvas->resize(640, 400);
    EXPECT_TRUE(canvas->actionEvent(Action::SwitchStatistics, true));
    EXPECT_TRUE(canvas->getStatistics().statisticsOn);
}

TEST(Canvas3D, StatisticsTellTheLastFrameAndTheCamera) {
    FacadeRun facade;
    ASSERT_TRUE(facade.loaded);
    // Before the first frame the counts are zero, but zone and position already come from the
    // loaded camera.
    const FrameStatistics before = facade.canvas->getStatistics();
    EXPECT_EQ(before.frames, 0u);
    EXPECT_EQ(before.visibleTiles, 0);
    EXPECT_EQ(before.zone, 1);
    EXPECT_EQ(before.position, (std::array<float, 3>{0.0f, 64.0f, 0.0f}));

    facade.canvas->actionEvent(Action::BrightnessUp, true);
    facade.canvas->setMouseLook(true);
    facade.frames(3);
    const FrameStatistics s = facade.canvas->getStatistics();
    // The counts are compared with the engine's own and not with fixed numbers, so the test level
    // may change. The checks against 0 keep two empty counts from passing as a match.
    const Engine* engine = facade.canvas->getEngine();
    const Camera* camera = engine->getCamera();
    EXPECT_EQ(s.frames, 3u);
    EXPECT_EQ(s.zone, camera->currentZone);
    EXPECT_EQ(s.position, (std::array<float, 3>{camera->position.x, camera->position.y, camera->position.z}));
    EXPECT_EQ(s.heading, (std::array<float, 3>{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(s.viewDirection, (std::array<float, 3>{0.0f, 0.0f, 1.0f}));
    EXPECT_GT(s.visibleTiles, 0);
    EXPECT_EQ(s.visibleTiles, static_cast<std::int32_t>(engine->getVisibleTiles().size()));
    EXPECT_GT(s.triangles, 0);
    EXPECT_EQ(s.triangles, engine->getRenderer()->getTriangleCount());
    EXPECT_GT(s.surfaces, 0);
    EXPECT_EQ(s.surfaces, engine->getSurfaceCache()->liveCount());
    EXPECT_EQ(s.visibleParticles, static_cast<std::int32_t>(engine->getVisibleParticles().size()));
    EXPECT_EQ(s.brightness, 1);
    EXPECT_TRUE(s.mouseLook);
    EXPECT_FALSE(s.statisticsOn);
    EXPECT_FALSE(s.truncated);
}

} // namespace
} // namespace quarnel
