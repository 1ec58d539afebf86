/*
 * Checks how the cache turns palette textures into surfaces of plain colour bytes, lit or unlit,
 * and how long it holds them. A make call returns a handle of id and slot, lookup() turns the
 * handle back into a surface and counts as a use, and endFrame() ages the surfaces and frees those
 * left unused too long. The tests also pin down the limits on slots and bytes, the sharing of
 * equal texels between surfaces, and rebuilding in place under an unchanged handle. Many expected
 * handles depend on the order of the calls, because ids count up and the lowest free slot is taken
 * first.
 */
#include "lighting/SurfaceCache.h"

#include "base/Clock.h"
#include "base/VirtualTimeSource.h"
#include "lighting/LightMap.h"
#include "lighting/Texture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace quarnel {
namespace {

using Bytes = std::vector<std::uint8_t>;

class SurfaceCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setSource(&clock);
        // The texture member is constructed before SetUp() installs the virtual clock, so its
        // shift trigger is started again here to count from tick 1000.
        texture.shiftTrigger.start(Texture::shiftPeriodMs);
        // Palette entry i is (i, 255 - i, 3i mod 256); entry 7 is the colour of the light cases.
        texture.create(32, Image::Indexed8, 2);
        for (int i = 0; i < 256; ++i) {
            texture.palette[3 * i] = static_cast<std::uint8_t>(i);
            texture.palette[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
            texture.palette[3 * i + 2] = static_cast<std::uint8_t>(3 * i);
        }
        setColour(7, 100, 200, 50);
        // Texel j holds palette index j, so an expected colour follows from the texel's position:
        // texel 40 is (40, 215, 120).
        for (int j = 0; j < 64; ++j) {
            texture.pixels[j] = static_cast<std::uint8_t>(j);
        }
    }
    void TearDown() override { Clock::setSource(nullptr); }

    void setColour(int index, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
        texture.palette[3 * index] = blue;
        texture.palette[3 * index + 1] = green;
        texture.palette[3 * index + 2] = red;
    }
    // The texel bytes of surface texel j.
    static Bytes texel(const Surface& surface, int j) {
        // Reading through texelImage() gives the right bytes even when the surface shares
        // another's texels. A texel is 3 bytes, or 4 when the format has the mask byte.
        const int bpp = Image::bytesPerPixel(surface.format);
        const Bytes& pixels = surface.texelImage().pixels;
        return Bytes(pixels.begin() + j * bpp, pixels.begin() + (j + 1) * bpp);
    }
    // Fills the cache to capacity with unlit surfaces.
    void fill() {
        // A failed ASSERT here returns from fill() only, not from the test that called it. Slot i
        // receives id i because both count up from 0 in a fresh cache.
        for (int i = 0; i < SurfaceCache::capacity; ++i) {
            ASSERT_EQ(cache->makeSurface(&texture), (SurfaceHandle{i, i}));
        }
    }

    VirtualTimeSource clock{1000};
    // The pointer owns what instance() returns and deletes it when the test ends. The tests rely
    // on each of them starting with an empty cache whose ids begin at 0.
    std::unique_ptr<SurfaceCache> cache{SurfaceCache::instance()};
    Texture texture;
};

TEST_F(SurfaceCacheTest, LightTableScalesByLevelOver256) {
    struct Case {
        int c, l, expected;
    };
    // An entry is (c * l) >> 8, rounded down. Full light therefore loses a little: 255 * 255 =
    // 65025 gives 254, and 1 * 255 gives 0. The smallest product that gives 1 is 256, as in 2 *
    // 128.
    const Case cases[] = {{255, 255, 254}, {200, 128, 100}, {0, 0, 0},   {255, 0, 0},
                          {128, 0, 0},     {1, 255, 0},     {2, 128, 1}, {255, 1, 0}};
    for (const Case& k : cases) {
        EXPECT_EQ(cache->lightTableEntry(k.c, k.l), k.expected) << k.c << " x " << k.l;
    }
}

TEST_F(SurfaceCacheTest, UnlitSurfaceCopiesPaletteColoursInTexelOrder) {
    const SurfaceHandle handle = cache->makeSurface(&texture);
    EXPECT_EQ(handle, (SurfaceHandle{0, 0}));
    const Surface* surface = cache->lookup(handle.id, handle.slot);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->format, Image::Bgr24);
    EXPECT_EQ(surface->width, 32);
    EXPECT_EQ(surface->height, 2);
    // The shift is the base-two logarithm of the width, 32 = 1 << 5. The palette below is empty
    // because the texels already hold their colours.
    EXPECT_EQ(surface->widthShift, 5);
    EXPECT_EQ(surface->colorKey, -1);
    EXPECT_TRUE(surface->palette.empty());
    EXPECT_EQ(texel(*surface, 7), (Bytes{100, 200, 50}));
    EXPECT_EQ(texel(*surface, 40), (Bytes{40, 215, 120}));
}

TEST_F(SurfaceCacheTest, LitSurfaceUsesLevelPlusLightMapWrappingAt256) {
    texture.pixels.assign(64, 7);
    LightMap map(32, 2);
    const std::uint8_t mapBytes[] = {0, 55, 100, 255};
    for (int j = 0; j < 4; ++j) {
        map.set(j, 0, mapBytes[j]);
    }
    struct Case {
        int level;
        bool withMap;
        int texelIndex;
        int brightness;
    };
    // A texel's brightness is (level + map byte) mod 256, and each colour byte is then (colour *
    // brightness) >> 8. With level 200 and map byte 100 the sum 300 wraps to 44, so (100, 200, 50)
    // becomes (17, 34, 8): more light can make a texel darker.
    const Case cases[] = {
        {255, false, 0, 255}, // no map: level alone, so (100, 200, 50) becomes (99, 199, 49)
        {200, true, 0, 200},  // map byte 0
        {200, true, 1, 255},  // 200 + 55
        {200, true, 2, 44},   // 300 mod 256, not clamped to 255
        {1, true, 3, 0},      // 256 mod 256
        {0, false, 5, 0},
    };
    for (const Case& k : cases) {
        const SurfaceHandle handle =
            cache->makeLitSurface(&texture, k.withMap ? &map : nullptr, static_cast<std::uint8_t>(k.level));
        const Surface* surface = cache->lookup(handle.id, handle.slot);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->format, Image::Bgr24);
        const int l = k.brightness;
        EXPECT_EQ(texel(*surface, k.texelIndex),
                  (Bytes{static_cast<std::uint8_t>((100 * l) >> 8), static_cast<std::uint8_t>((200 * l) >> 8),
                         static_cast<std::uint8_t>((50 * l) >> 8)}))
            << "level " << k.level << " texel " << k.texelIndex;
    }
    // The first case of the loop received handle {0, 0}. Its texel is compared with written-out
    // numbers, so the check does not rest on the same formula as the loop.
    const Surface* full = cache->lookup(0, 0);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(texel(*full, 0), (Bytes{99, 199, 49}));
}

TEST_F(SurfaceCacheTest, LightMapSmallerThanTheTextureLightsOnlyItsOwnTexels) {
    texture.pixels.assign(64, 7);
    LightMap map(4, 1);
    map.set(3, 0, 55);
    const SurfaceHandle handle = cache->makeLitSurface(&texture, &map, 200);
    const Surface* surface = cache->lookup(handle.id, handle.slot);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(texel(*surface, 3), (Bytes{99, 199, 49}));  // 200 + 55
    // Texel 63 is column 31 of row 1, outside the 4 x 1 map, so nothing is added to the level:
    // (100 * 200) >> 8 = 78, and likewise 156 and 39.
    EXPECT_EQ(texel(*surface, 63), (Bytes{78, 156, 39})); // level 200 alone
}

TEST_F(SurfaceCacheTest, ColourKeyGivesAFourthByteThatIsZeroExactlyAtTheKey) {
    texture.setColorKey(5);
    texture.pixels.assign(64, 9);
    texture.pixels[3] = 5;
    texture.pixels[60] = 5;
    for (bool lit : {false, true}) {
        const SurfaceHandle handle =
            lit ? cache->makeLitSurface(&texture, nullptr, 255) : cache->makeSurface(&texture);
        const Surface* surface = cache->lookup(handle.id, handle.slot);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->format, Image::Bgr24Mask);
        // The fourth byte takes over the role of the key, since a surface of plain colours has no
        // palette index left to compare with.
        EXPECT_EQ(surface->colorKey, -1);
        ASSERT_EQ(surface->pixels.size(), 64u * 4u);
        for (int j = 0; j < 64; ++j) {
            EXPECT_EQ(surface->pixels[4 * j + 3], (j == 3 || j == 60) ? 0 : 1) << "texel " << j;
        }
        // Blue of palette entry 5 is 5. Lit at 255 it becomes 1275 >> 8 = 4, so even a masked
        // texel goes through the light table.
        EXPECT_EQ(texel(*surface, 3)[0], lit ? (5 * 255) >> 8 : 5); // the key keeps its colour bytes
    }
}

TEST_F(SurfaceCacheTest, FullCacheMakesNothingButUsesUpTheId) {
    fill();
    // A refused call still returns a handle with a fresh id and slot 0. Slot 0 holds the surface
    // with id 0, so looking up {3000, 0} finds a different id there and gives null.
    EXPECT_EQ(cache->makeSurface(&texture), (SurfaceHandle{3000, 0}));
    EXPECT_EQ(cache->makeLitSurface(&texture, nullptr, 10), (SurfaceHandle{3001, 0}));
    EXPECT_EQ(cache->lookup(3000, 0), nullptr);
    EXPECT_NE(cache->lookup(0, 0), nullptr);
    cache->endFrame();
    EXPECT_EQ(cache->liveCount(), 3000);
    EXPECT_EQ(cache->nextId, 3002);

    // A freed slot is the first one found again: slot 1234's surface ages out alone.
    cache->slots[1234]->age = SurfaceCache::maxAge;
    // This call raises the age past maxAge, the point at which a surface is freed. The others are
    // far younger and stay.
    cache->endFrame();
    EXPECT_EQ(cache->slots[1234], nullptr);
    EXPECT_EQ(cache->makeSurface(&texture), (SurfaceHandle{3002, 1234}));
}

TEST_F(SurfaceCacheTest, SurfacesPastTheByteBudgetAreRefusedAsByAFullCache) {
    Texture large; // 512 x 512 with a colour key: 4 bytes a texel, 1 MiB a surface
    large.create(512, Image::Indexed8, 512);
    large.setColorKey(0);
    constexpr std::size_t surfaceBytes = 512 * 512 * 4;
    // This is how many whole surfaces of 1 MiB fit the budget. The level is a single byte, so at
    // most 256 of them can differ by level alone, which the assertion below guards.
    constexpr int fitting = static_cast<int>(SurfaceCache::byteBudget / surfaceBytes);
    // A level each, so that no surface shares another's texels.
    static_assert(fitting <= 256);
    for (int i = 0; i < fitting; ++i) {
        ASSERT_EQ(cache->makeLitSurface(&large, nullptr, static_cast<std::uint8_t>(i)), (SurfaceHandle{i, i}));
    }
    EXPECT_EQ(cache->heldBytes(), fitting * surfaceBytes);
    Texture other; // the same size, but texels of its own
    other.create(512, Image::Indexed8, 512);
    other.setColorKey(0);
    EXPECT_EQ(cache->makeLitSurface(&other, nullptr, 100), (SurfaceHandle{fitting, 0}));
    // The unlit surface does not match the lit ones of the same texture, so it would need bytes of
    // its own and is refused too.
    EXPECT_EQ(cache->makeSurface(&large), (SurfaceHandle{fitting + 1, 0}));
    EXPECT_EQ(cache->lookup(fitting, 0), nullptr);
    EXPECT_EQ(cache->nextId, fitting + 2); // the ids are used up
    // Not even a small surface fits now. A rebuild gives its own bytes back first, so the same
    // size fits again while a larger one does not, and the old surface is gone then.
    EXPECT_EQ(cache->makeSurface(&texture), (SurfaceHandle{fitting + 2, 0}));
    // Slot 0 goes from level 0 to level 5. Surface 5 already has that texture and level, yet the
    // byte total expected further down still counts slot 0 in full: the rebuilt surface holds its
    // own texels.
    EXPECT_EQ(cache->rebuildLitSurface(&large, nullptr, 5, 0, 0), (SurfaceHandle{0, 0}));
    Texture larger;
    larger.create(512, Image::Indexed8, 1024); // 1.5 MiB without a colour key
    // Giving back 1 MiB leaves too little for 1.5 MiB. A failed rebuild returns id -1 and uses up
    // no id, unlike a refused make call, so the next surface gets fitting + 3.
    EXPECT_EQ(cache->rebuildLitSurface(&larger, nullptr, 5, 1, 1), (SurfaceHandle{-1, 0}));
    EXPECT_EQ(cache->lookup(1, 1), nullptr);
    EXPECT_EQ(cache->makeSurface(&texture), (SurfaceHandle{fitting + 3, 1}));
    cache->endFrame();
    EXPECT_EQ(cache->liveCount(), fitting);
    // One large surface was lost in slot 1 and a small one of 32 * 2 texels at 3 bytes, 192 in
    // all, took its place. The number of live surfaces is therefore unchanged.
    EXPECT_EQ(cache->heldBytes(), (fitting - 1) * surfaceBytes + 32 * 2 * 3);

    // Freed surfaces give their bytes back.
    for (int frame = 0; frame <= SurfaceCache::maxAge; ++frame) {
        cache->endFrame();
    }
    EXPECT_EQ(cache->liveCount(), 0);
    EXPECT_EQ(cache->heldBytes(), 0u);
    EXPECT_EQ(cache->makeLitSurface(&large, nullptr, 100).slot, 0);
    cache->clear();
    EXPECT_EQ(cache->heldBytes(), 0u);
}

// A surface that shares another's texels takes no bytes, so it is made even with the budget spent.
TEST_F(SurfaceCacheTest, ASharingSurfaceFitsAFullByteBudget) {
    Texture large;
    large.create(512, Image::Indexed8, 512);
    large.setColorKey(0);
    constexpr std::size_t surfaceBytes = 512 * 512 * 4;
    constexpr int fitting = static_cast<int>(SurfaceCache::byteBudget / surfaceBytes);
    // A different level for each surface keeps them from sharing, so this loop really spends the
    // budget.
    for (int i = 0; i < fitting; ++i) {
        ASSERT_EQ(cache->makeLitSurface(&large, nullptr, static_cast<std::uint8_t>(i)).slot, i);
    }
    const SurfaceHandle twin = cache->makeLitSurface(&large, nullptr, 7);
    EXPECT_EQ(twin, (SurfaceHandle{fitting, fitting}));
    EXPECT_EQ(cache->heldBytes(), fitting * surfaceBytes);
    // Freeing the one that holds the texels passes them on: the bytes stay counted once.
    cache->rebuildLitSurface(nullptr, nullptr, 7, 7, 7);
    // A null texture cannot be built, so the rebuild only empties slot 7. The twin then becomes
    // the holder of the level 7 texels, and the total must neither fall nor rise.
    EXPECT_EQ(cache->lookup(7, 7), nullptr);
    ASSERT_NE(cache->lookup(twin.id, twin.slot), nullptr);
    EXPECT_EQ(cache->heldBytes(), fitting * surfaceBytes);
}

TEST_F(SurfaceCacheTest, UnconvertibleTextureMakesNothing) {
    Texture empty;
    // The handle {0, 0} looks just like that of a first surface made successfully. Only lookup()
    // tells the two apart, here by finding the slot empty. The slot stays free for the next good
    // call, while the ids 0 and 1 are spent.
    EXPECT_EQ(cache->makeSurface(nullptr), (SurfaceHandle{0, 0}));
    EXPECT_EQ(cache->makeLitSurface(&empty, nullptr, 0), (SurfaceHandle{1, 0}));
    EXPECT_EQ(cache->lookup(0, 0), nullptr);
    EXPECT_EQ(cache->lookup(1, 0), nullptr);
    EXPECT_EQ(cache->makeSurface(&texture), (SurfaceHandle{2, 0}));
}

TEST_F(SurfaceCacheTest, LookupMatchesIdAndSlot) {
    const SurfaceHandle a = cache->makeSurface(&texture);
    const SurfaceHandle b = cache->makeSurface(&texture);
    EXPECT_EQ(b, (SurfaceHandle{1, 1}));
    EXPECT_EQ(cache->lookup(a.id, a.slot), cache->slots[0].get());
    EXPECT_EQ(cache->lookup(b.id, b.slot), cache->slots[1].get());
    // Slot 1 is occupied, but by id 1. Comparing the id keeps an old handle from reaching whatever
    // surface sits in its slot now.
    EXPECT_EQ(cache->lookup(a.id, b.slot), nullptr);
    EXPECT_EQ(cache->lookup(-1, 0), nullptr); // a tile's initial handle
    EXPECT_EQ(cache->lookup(0, -1), nullptr);
    EXPECT_EQ(cache->lookup(0, SurfaceCache::capacity), nullptr);
}

TEST_F(SurfaceCacheTest, SurfaceUnusedFor2000FramesIsFreedByThe2001stEndFrame) {
    const SurfaceHandle kept = cache->makeSurface(&texture);
    const SurfaceHandle stale = cache->makeSurface(&texture);
    cache->endFrame();
    // The stale surface is inspected through slots, because lookup() would count as a use and
    // start its age again.
    ASSERT_NE(cache->slots[1], nullptr);
    EXPECT_EQ(cache->slots[1]->age, 1);
    for (int frame = 2; frame <= 2000; ++frame) {
        ASSERT_NE(cache->lookup(kept.id, kept.slot), nullptr);
        cache->endFrame();
    }
    ASSERT_NE(cache->slots[1], nullptr);
    // One endFrame() before the loop and 1999 in it make 2000. An age equal to the limit is still
    // kept, and only a greater one is freed.
    EXPECT_EQ(cache->slots[1]->age, 2000);
    EXPECT_EQ(cache->liveCount(), 2);
    ASSERT_NE(cache->lookup(kept.id, kept.slot), nullptr);
    cache->endFrame(); // the 2001st: age 2001
    EXPECT_EQ(cache->liveCount(), 1);
    EXPECT_EQ(cache->lookup(stale.id, stale.slot), nullptr);
    EXPECT_EQ(cache->slots[1], nullptr);
    ASSERT_NE(cache->slots[0], nullptr);
    // The lookup just before the last endFrame() set the age back, so that call brought it to 1.
    EXPECT_EQ(cache->slots[0]->age, 1);
    EXPECT_EQ(cache->makeSurface(&texture), (SurfaceHandle{2, 1}));
}

TEST_F(SurfaceCacheTest, ClearFreesEverySurfaceAndKeepsTheIdCounter) {
    const SurfaceHandle a = cache->makeSurface(&texture);
    const SurfaceHandle b = cache->makeLitSurface(&texture, nullptr, 3);
    cache->endFrame();
    EXPECT_EQ(cache->liveCount(), 2);
    cache->clear();
    EXPECT_EQ(cache->liveCount(), 0);
    cache->endFrame();
    EXPECT_EQ(cache->liveCount(), 0);
    EXPECT_EQ(cache->lookup(a.id, a.slot), nullptr);
    EXPECT_EQ(cache->lookup(b.id, b.slot), nullptr);
    // Slot 0 is used again but with id 2, so the handle from before clear(), {0, 0}, still matches
    // nothing. Starting the ids over would let it name this new surface.
    EXPECT_EQ(cache->makeSurface(&texture), (SurfaceHandle{2, 0}));
}

TEST_F(SurfaceCacheTest, IdsWrapToZeroAfterTheLargestAndNeverGiveMinusOne) {
    cache->nextId = SurfaceCache::lastId;
    // The largest id is one below the greatest 32-bit int, so the counter goes back to 0 before it
    // could overflow into negative numbers. Id -1 thus stays free to mean no surface.
    EXPECT_EQ(cache->makeSurface(&texture), (SurfaceHandle{2147483646, 0}));
    EXPECT_EQ(cache->nextId, 0);
    EXPECT_EQ(cache->makeSurface(&texture), (SurfaceHandle{0, 1}));
}

TEST_F(SurfaceCacheTest, RebuildFollowsAShiftingTextureUnderTheSameHandle) {
    LightMap map(32, 2);
    map.set(1, 0, 55);
    const SurfaceHandle handle = cache->makeLitSurface(&texture, &map, 200);
    const Surface* before = cache->lookup(handle.id, handle.slot);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(texel(*before, 0), (Bytes{0, 199, 0}));

    // shift() waits for its trigger, so the clock has to pass the period first. The ASSERT after
    // it makes sure that the texels did move before the rebuild is judged.
    clock.advanceMs(11);
    texture.shift(Texture::ShiftLeft); // row 0 now reads 1 2 ... 31 0
    ASSERT_EQ(texture.pixels[0], 1);
    EXPECT_EQ(cache->rebuildLitSurface(&texture, &map, 200, handle.id, handle.slot), handle);
    const Surface* after = cache->lookup(handle.id, handle.slot);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->age, 0);
    // Texel 0 shows index 1 at level 200; texel 1 shows index 2 with the map's extra 55.
    EXPECT_EQ(texel(*after, 0), (Bytes{0, 198, 2}));
    // Index 2 is (2, 253, 6) and the brightness is 200 + 55 = 255: 510 >> 8 = 1, 64515 >> 8 = 252
    // and 1530 >> 8 = 5. The map's extra light stays at texel 1 while the texture moves beneath
    // it.
    EXPECT_EQ(texel(*after, 1), (Bytes{1, 252, 5}));
    EXPECT_EQ(texel(*after, 31), (Bytes{0, 199, 0}));
}

TEST_F(SurfaceCacheTest, RebuildOfAHandleThatNamesNothingChangesNothing) {
    const SurfaceHandle handle = cache->makeSurface(&texture);
    const Surface* held = cache->slots[0].get();
    struct Case {
        int id, slot;
    };
    // In turn: no surface at all, an id not given out yet, an empty slot, a negative slot, and the
    // first slot past the end. The range has to be checked before the slot is read.
    const Case cases[] = {{-1, 0}, {handle.id + 1, handle.slot}, {handle.id, 1}, {handle.id, -5}, {0, 3000}};
    for (const Case& k : cases) {
        EXPECT_EQ(cache->rebuildLitSurface(&texture, nullptr, 9, k.id, k.slot), (SurfaceHandle{-1, 0}));
    }
    EXPECT_EQ(cache->slots[0].get(), held);
    EXPECT_EQ(cache->nextId, 1);
    // A rebuild that cannot make the surface loses the old one.
    EXPECT_EQ(cache->rebuildLitSurface(nullptr, nullptr, 9, handle.id, handle.slot), (SurfaceHandle{-1, 0}));
    EXPECT_EQ(cache->lookup(handle.id, handle.slot), nullptr);
}

// Surfaces made from one texture revision at one light without a light map share one set of
// texels; any other difference gives a surface of its own.
TEST_F(SurfaceCacheTest, SurfacesThatWouldBeEqualShareTheirTexels) {
    LightMap map(32, 2);
    map.data.assign(64, 10);
    struct Case {
        const char* what;
        bool lit;
        std::uint8_t level;
        const LightMap* lightMap;
        bool shares;
    };
    const Case cases[] = {
        {"the same level", true, 128, nullptr, true},
        {"another level", true, 127, nullptr, false},
        {"a light map", true, 128, &map, false},
        {"unlit", false, 0, nullptr, false},
    };
    for (const Case& c : cases) {
        // Clearing leaves the two surfaces of this case as the only ones, so texels from an
        // earlier case cannot be shared by accident.
        cache->clear();
        const SurfaceHandle first = cache->makeLitSurface(&texture, nullptr, 128);
        const SurfaceHandle second =
            c.lit ? cache->makeLitSurface(&texture, c.lightMap, c.level) : cache->makeSurface(&texture);
        const Surface* a = cache->lookup(first.id, first.slot);
        const Surface* b = cache->lookup(second.id, second.slot);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(first, second) << c.what;
        // Comparing addresses shows whether the two use one set of texels. Equal contents alone
        // would not prove it.
        EXPECT_EQ(&a->texelImage() == &b->texelImage(), c.shares) << c.what;
        // Shared or not, the texels are those a surface of its own would have.
        Surface alone(0);
        if (c.lit) {
            alone.buildLit(texture, c.lightMap, c.level, SurfaceCache::instance()->lightTableData());
        } else {
            alone.buildUnlit(texture);
        }
        EXPECT_EQ(b->texelImage().pixels, alone.pixels) << c.what;
    }
    cache->endFrame();
    EXPECT_EQ(cache->liveCount(), 2) << "every handle still counts as a surface of its own";
}

TEST_F(SurfaceCacheTest, SharedTexelsOutliveTheSurfaceThatMadeThem) {
    const SurfaceHandle first = cache->makeLitSurface(&texture, nullptr, 200);
    // The bytes are copied because this surface is freed later in the test. The lookup also sets
    // its age to 0 before the loop starts.
    const Bytes made = cache->lookup(first.id, first.slot)->texelImage().pixels;
    const SurfaceHandle second = cache->makeLitSurface(&texture, nullptr, 200);
    const SurfaceHandle third = cache->makeLitSurface(&texture, nullptr, 200);
    // The first ages out while the others are used every frame.
    for (int frame = 0; frame <= SurfaceCache::maxAge; ++frame) {
        // Using the surfaces that share the texels does not keep the first one young: after maxAge
        // + 1 frames it is freed, and its texels must have passed to one of these two.
        ASSERT_NE(cache->lookup(second.id, second.slot), nullptr);
        ASSERT_NE(cache->lookup(third.id, third.slot), nullptr);
        cache->endFrame();
    }
    EXPECT_EQ(cache->lookup(first.id, first.slot), nullptr);
    EXPECT_EQ(cache->liveCount(), 2);
    const Surface* b = cache->lookup(second.id, second.slot);
    const Surface* c = cache->lookup(third.id, third.slot);
    EXPECT_EQ(b->texelImage().pixels, made);
    EXPECT_EQ(&b->texelImage(), &c->texelImage());
    // Rebuilding the one that holds them leaves the other its texels.
    const Surface* holder = &b->texelImage() == b ? b : c;
    // A surface that holds its texels returns itself from texelImage(). The test finds out which
    // of the two that is, so it does not depend on which one the cache picks as heir.
    const Surface* other = holder == b ? c : b;
    const SurfaceHandle held = holder == b ? second : third;
    ASSERT_EQ(cache->rebuildLitSurface(&texture, nullptr, 100, held.id, held.slot), held);
    EXPECT_EQ(other->texelImage().pixels, made);
    EXPECT_NE(cache->lookup(held.id, held.slot)->texelImage().pixels, made);
}

TEST_F(SurfaceCacheTest, AShiftedTextureIsNotSharedWithSurfacesOfItsOldTexels) {
    const SurfaceHandle before = cache->makeLitSurface(&texture, nullptr, 255);
    clock.advanceMs(Texture::shiftPeriodMs + 1);
    texture.shift(Texture::ShiftLeft);
    const SurfaceHandle after = cache->makeLitSurface(&texture, nullptr, 255);
    const Surface* a = cache->lookup(before.id, before.slot);
    const Surface* b = cache->lookup(after.id, after.slot);
    // Texture, level and missing light map are the same, so only the shift tells these two apart.
    // Sharing here would show the old picture in the new surface, or the new one in the old.
    EXPECT_NE(&a->texelImage(), &b->texelImage());
    EXPECT_NE(a->texelImage().pixels, b->texelImage().pixels);
}

TEST_F(SurfaceCacheTest, RebuildOfAnUnchangedTextureKeepsTheSurfaceAsItIs) {
    LightMap map(32, 2);
    map.data.assign(64, 3);
    LightMap other(32, 2);
    other.data.assign(64, 9);
    const SurfaceHandle handle = cache->makeLitSurface(&texture, &map, 50);
    const Bytes made = cache->lookup(handle.id, handle.slot)->pixels;
    struct Case {
        const char* what;
        const LightMap* lightMap;
        std::uint8_t level;
        bool shift;
    };
    // Each case is rebuilt from the one before it.
    const Case cases[] = {
        {"nothing changed", &map, 50, false},
        {"another level", &map, 60, false},
        {"another light map", &other, 60, false},
        {"no light map", nullptr, 60, false},
        {"the texture shifted", nullptr, 60, true},
    };
    for (const Case& c : cases) {
        // With the clock past the period the shift takes effect, and the rebuild must notice it
        // although level and light map are those of the case before.
        if (c.shift) {
            clock.advanceMs(Texture::shiftPeriodMs + 1);
            texture.shift(Texture::ShiftLeft);
        }
        ASSERT_EQ(cache->rebuildLitSurface(&texture, c.lightMap, c.level, handle.id, handle.slot), handle) << c.what;
        Surface fresh(0);
        fresh.buildLit(texture, c.lightMap, c.level, SurfaceCache::instance()->lightTableData());
        // The first case may keep its bytes and the later ones may not. Comparing each with a
        // surface built from scratch catches a rebuild that was skipped wrongly.
        EXPECT_EQ(cache->lookup(handle.id, handle.slot)->texelImage().pixels, fresh.pixels) << c.what;
    }
    EXPECT_NE(cache->lookup(handle.id, handle.slot)->pixels, made);
}

TEST_F(SurfaceCacheTest, RebuildKeepsTheSurfaceAndItsStorage) {
    LightMap map(32, 2);
    map.data.assign(64, 3);
    const SurfaceHandle handle = cache->makeLitSurface(&texture, &map, 50);
    const Surface* surface = cache->lookup(handle.id, handle.slot);
    // The light map keeps this surface from sharing, so pixels is its own storage. The texture
    // keeps its size, so each rebuild can write into the same buffer.
    const std::uint8_t* storage = surface->pixels.data();
    for (int frame = 0; frame < 5; ++frame) {
        // Moving past the period in each round changes the texture every time, so a rebuild has
        // real work to do. The surface pointer taken before the loop must stay valid through all
        // of them.
        clock.advanceMs(Texture::shiftPeriodMs + 1);
        texture.shift(Texture::ShiftLeft);
        ASSERT_EQ(cache->rebuildLitSurface(&texture, &map, 50, handle.id, handle.slot), handle);
        EXPECT_EQ(cache->lookup(handle.id, handle.slot), surface);
        EXPECT_EQ(surface->pixels.data(), storage);
        Surface fresh(0);
        fresh.buildLit(texture, &map, 50, SurfaceCache::instance()->lightTableData());
        EXPECT_EQ(surface->pixels, fresh.pixels);
    }
}

} // namespace
} // namespace quarnel
