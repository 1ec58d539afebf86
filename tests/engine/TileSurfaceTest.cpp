// The tile pass's surfaces on tiles whose texture shifts: they follow the light switches as every
// other tile's do, and a tile that shows the same texture without shifting it shows it moving too.
#include "CanvasFixture.h"

#include "base/VirtualTimeSource.h"
#include "engine/Action.h"
#include "lighting/Surface.h"
#include "lighting/SurfaceCache.h"
#include "world/Map.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quarnel {
namespace {

class TileSurfaceTest : public test::CanvasFixture {
protected:
    void SetUp() override { start(clock); }

    // The minimal box, every tile showing material 0; the far wall straight ahead (tile 5) shifts
    // its texture to the left.
    static LevelData room(const TextureRecord& texture) {
        LevelData level = LevelData::minimal();
        level.textures[0] = texture;
        level.zones[0].tiles[5].shiftMode = 1;
        return level;
    }
    void frame() { frames(clock, 1); }
    // The picture's colour at its centre, on the far wall.
    std::array<std::uint8_t, 3> centre() const {
        const std::uint8_t* at = canvas->getPixels() + Canvas3D::stride * 200 + 3 * 320;
        return {at[0], at[1], at[2]};
    }
    // The texels of the surface the tile's handle names; empty when it names none.
    std::vector<std::uint8_t> texels(const Tile& tile) const {
        Surface* surface = engine->getSurfaceCache()->lookup(tile.surfaceId, tile.surfaceSlot);
        return surface != nullptr ? surface->texelImage().pixels : std::vector<std::uint8_t>{};
    }
    Tile& tile(std::size_t index) const { return *engine->getMap()->zones[0]->tiles[index]; }

    VirtualTimeSource clock{1000};
};

TEST_F(TileSurfaceTest, ALightSwitchChangesAShiftingTileOnceToTheNewLevel) {
    // One colour, so that the shifting itself never changes the picture: only the light does.
    load(room(TextureRecord::solid(32, 32, 200, 160, 120)));
    frames(clock, 3);
    const std::array<std::uint8_t, 3> lit = centre();
    ASSERT_NE(lit, (std::array<std::uint8_t, 3>{0, 0, 0}));

    // Ambient light off: the wall, which has no other light, goes dark on the next frame and stays
    // dark; switched on again, it comes back on the next frame and stays.
    for (const bool ambientOn : {false, true}) {
        SCOPED_TRACE(ambientOn ? "ambient on again" : "ambient off");
        ASSERT_TRUE(canvas->keyEvent(Key::F1 + 1, true));
        canvas->keyEvent(Key::F1 + 1, false);
        ASSERT_EQ(engine->getMap()->ambientOn, ambientOn);
        for (int i = 0; i < 6; ++i) {
            frame();
            if (ambientOn) {
                EXPECT_EQ(centre(), lit) << "frame " << i + 1 << " after the switch";
            } else {
                EXPECT_EQ(centre(), (std::array<std::uint8_t, 3>{0, 0, 0}))
                    << "frame " << i + 1 << " after the switch";
            }
        }
    }
}

TEST_F(TileSurfaceTest, AStillTileSharingAShiftingTextureShowsItsTexelsWhereTheShiftingTileDoes) {
    // Vertical stripes, so that every shift to the left changes every row.
    TextureRecord stripes = TextureRecord::solid(32, 32, 200, 0, 0);
    stripes.setColor(1, 0, 0, 200);
    for (std::size_t i = 0; i < stripes.pixels.size(); ++i) {
        stripes.pixels[i] = static_cast<std::uint8_t>(i % 32 / 5 % 2);
    }
    load(room(stripes));
    frame();
    const Tile& shifting = tile(5);
    const Tile& still = tile(0); // the floor: the same texture, lit the same, not shifting
    const std::vector<std::uint8_t> first = texels(still);
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(texels(shifting), first);
    for (int i = 0; i < 40; ++i) {
        frame();
        SCOPED_TRACE("frame " + std::to_string(i + 2));
        ASSERT_FALSE(texels(shifting).empty());
        EXPECT_EQ(texels(still), texels(shifting));
    }
    EXPECT_NE(texels(shifting), first); // the texture did move
}

} // namespace
} // namespace quarnel
