// Flip-book materials on tiles whose texture does not shift: the picture follows the material's
// current texture, whether the textures share a size or not.
#include "CanvasFixture.h"

#include "base/VirtualTimeSource.h"
#include "lighting/MaterialManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace quarnel {
namespace {

class FlipBookTest : public test::CanvasFixture {
protected:
    void SetUp() override { start(clock); }

    // A room whose far wall, straight ahead, shows material 1 with these texture positions; the
    // wall does not shift.
    static LevelData room(const TextureRecord& second, std::vector<std::int32_t> flipBook) {
        LevelData level = LevelData::minimal();
        level.textures.push_back(TextureRecord::solid(32, 32, 200, 0, 0));
        level.textures.push_back(second);
        level.materials.push_back({1, std::move(flipBook)});
        level.zones[0].tiles[5].materialId = 1;
        return level;
    }
    // Loads the level in a new canvas and renders one frame.
    void show(const LevelData& level) {
        canvas.reset();
        canvas.reset(Canvas3D::instance());
        load(level);
        frame();
    }
    void frame() { frames(clock, 1); }
    std::vector<std::uint8_t> picture() const {
        return std::vector<std::uint8_t>(canvas->getPixels(), canvas->getPixels() + Canvas3D::stride * 400);
    }

    VirtualTimeSource clock{1000};
};

TEST_F(FlipBookTest, ATileThatDoesNotShiftShowsEachTextureOfItsMaterialInTurn) {
    // The wall's material turns between a red texture and a second one every 100 ms; the second
    // is as large and blue, or twice as large and striped, so that a surface left from the first
    // texture would show red, or a part of the red one stretched.
    TextureRecord stripes = TextureRecord::solid(64, 64, 0, 200, 0);
    stripes.setColor(1, 0, 0, 200);
    stripes.setColor(2, 200, 200, 200);
    for (std::size_t i = 0; i < stripes.pixels.size(); ++i) {
        stripes.pixels[i] = static_cast<std::uint8_t>((i % 64 + i / 64) / 8 % 3);
    }
    for (const TextureRecord& second : {TextureRecord::solid(32, 32, 0, 0, 200), stripes}) {
        SCOPED_TRACE(second.width);
        show(room(second, {1}));
        const std::vector<std::uint8_t> first = picture();
        show(room(second, {2}));
        const std::vector<std::uint8_t> other = picture();
        ASSERT_NE(first, other);

        show(room(second, {1, 2}));
        int firstFrames = 0;
        int otherFrames = 0;
        for (int i = 0; i < 30; ++i) { // 300 ms
            const std::vector<std::uint8_t> shown = picture();
            if (shown == first) {
                ++firstFrames;
            } else if (shown == other) {
                ++otherFrames;
            } else {
                ADD_FAILURE() << "frame " << i << " shows neither texture as it shows alone";
            }
            frame();
        }
        EXPECT_GE(firstFrames, 10);
        EXPECT_GE(otherFrames, 10);
    }
}

TEST_F(FlipBookTest, TheFramesMoveAFlipBookAndLookingItUpDoesNot) {
    // Frames 250 ms apart, as on a slow machine: each frame steps the wall's three-texture
    // flip-book once. Looking its texture up every 101 ms in between, as anything outside the
    // frame might, must not step it again.
    LevelData level = room(TextureRecord::solid(32, 32, 0, 0, 200), {1, 2, 3});
    level.textures.push_back(TextureRecord::solid(32, 32, 0, 200, 0));
    const auto run = [&](bool lookups) {
        show(level);
        std::vector<std::vector<std::uint8_t>> pictures{picture()};
        for (int i = 0; i < 6; ++i) {
            for (int k = 0; k < 2; ++k) {
                clock.advanceMs(101);
                if (lookups) {
                    const MaterialManager& materials = *MaterialManager::instance();
                    EXPECT_NE(materials.getTexture(1), nullptr);
                }
            }
            clock.advanceMs(48);
            canvas->renderFrame();
            pictures.push_back(picture());
        }
        return pictures;
    };
    const std::vector<std::vector<std::uint8_t>> framesAlone = run(false);
    EXPECT_NE(framesAlone[0], framesAlone[1]);
    EXPECT_NE(framesAlone[1], framesAlone[2]);
    EXPECT_EQ(framesAlone[0], framesAlone[3]); // round the three textures in three frames
    EXPECT_EQ(run(true), framesAlone);
}

} // namespace
} // namespace quarnel
