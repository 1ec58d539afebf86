#include "engine/Canvas3D.h"
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace quarnel {
namespace {

std::int32_t little32(const std::uint8_t* at) {
    return static_cast<std::int32_t>(std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 |
                                     std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24);
}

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
    ASSERT_EQ(bitmap.size(), 768040u);
    EXPECT_EQ(Canvas3D::stride, 1920);
    const std::uint8_t* h = bitmap.data();
    EXPECT_EQ(little32(h + 0), 40);
    EXPECT_EQ(little32(h + 4), 640);
    EXPECT_EQ(little32(h + 8), -400);
    EXPECT_EQ(h[12] | h[13] << 8, 1);
    EXPECT_EQ(h[14] | h[15] << 8, 24);
    for (int i = 16; i < 40; ++i) {
        EXPECT_EQ(h[i], 0) << "header byte " << i;
    }
    EXPECT_EQ(canvas->getPixels(), bitmap.data() + 40);
    EXPECT_EQ(canvas->getPictureWidth(), 640);
    EXPECT_EQ(canvas->getPictureHeight(), 400);
    EXPECT_TRUE(canvas->getEngine()->isReady());
    EXPECT_EQ(canvas->getEngine()->getPixels(), canvas->getPixels());
}

TEST(Canvas3D, OffsetsCentreThePictureAndTruncateTowardZero) {
    struct Case {
        int width, height, offsetX, offsetY;
    };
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
    canvas->renderFrame();
    EXPECT_EQ(engine->getFrameCount(), 0u);
    canvas->resize(640, 400);
    canvas->renderFrame();
    EXPECT_EQ(engine->getFrameCount(), 1u);
    EXPECT_FALSE(engine->isInFrame());
}

} // namespace
} // namespace quarnel
