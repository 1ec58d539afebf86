#include "raster/SpriteMapper.h"

#include "base/Clock.h"
#include "base/VirtualTimeSource.h"
#include "effects/Partikel.h"
#include "effects/Sprite.h"
#include "lighting/SurfaceCache.h"
#include "raster/Renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace quarnel {
namespace {

constexpr int W = 64;
constexpr int H = 48;
constexpr int margin = 4096; // guard bytes and floats on both sides of each buffer
constexpr std::uint8_t frameCanary = 0xCD;
constexpr float depthCanary = -7.0f;
constexpr std::uint8_t background = 0x40;
constexpr float cleared = 13979697152.0f; // every byte 0x50
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

struct Colour {
    std::uint8_t blue, green, red;
    bool operator==(const Colour&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Colour& c) {
    return out << "(b " << int(c.blue) << ", g " << int(c.green) << ", r " << int(c.red) << ")";
}

// A sprite whose every pixel has the given opacity and colour.
std::unique_ptr<Sprite> plainSprite(int width, int height, std::uint8_t opacity, Colour colour) {
    auto sprite = std::make_unique<Sprite>();
    sprite->create(width, Image::Argb32, height);
    for (std::size_t i = 0; i < sprite->pixels.size(); i += 4) {
        sprite->pixels[i] = opacity;
        sprite->pixels[i + 1] = colour.red;
        sprite->pixels[i + 2] = colour.green;
        sprite->pixels[i + 3] = colour.blue;
    }
    return sprite;
}

// A sprite whose pixel (column, row) is opaque with red = column, green = row, blue 99.
std::unique_ptr<Sprite> codedSprite(int width, int height) {
    auto sprite = std::make_unique<Sprite>();
    sprite->create(width, Image::Argb32, height);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            std::uint8_t* p = sprite->pixels.data() + (row * width + column) * 4;
            p[0] = 255;
            p[1] = static_cast<std::uint8_t>(column);
            p[2] = static_cast<std::uint8_t>(row);
            p[3] = 99;
        }
    }
    return sprite;
}

class SpriteMapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setSource(&clock);
        mapper.reset(SpriteMapper::instance());
        clearBuffers();
    }
    void TearDown() override {
        mapper.reset();
        Clock::setSource(nullptr);
    }

    // Background pixels, cleared depth, guard bytes around both.
    void clearBuffers() {
        frame.assign(W * H * 3 + 2 * margin, frameCanary);
        std::memset(frame.data() + margin, background, W * H * 3);
        depth.assign(W * H + 2 * margin, depthCanary);
        std::fill(depth.begin() + margin, depth.end() - margin, cleared);
    }

    std::uint8_t* pixels() { return frame.data() + margin; }
    float* depths() { return depth.data() + margin; }
    Colour at(int column, int row) const {
        const std::uint8_t* p = frame.data() + margin + (row * W + column) * 3;
        return {p[0], p[1], p[2]};
    }
    bool changed(int column, int row) const {
        return !(at(column, row) == Colour{background, background, background});
    }
    // Pixels differing from the background, and whether the guard bytes around both buffers held.
    int changedCount() const {
        int count = 0;
        for (int row = 0; row < H; ++row) {
            for (int column = 0; column < W; ++column) {
                count += changed(column, row) ? 1 : 0;
            }
        }
        return count;
    }
    bool guardsIntact() const {
        for (int i = 0; i < margin; ++i) {
            if (frame[i] != frameCanary || frame[frame.size() - 1 - i] != frameCanary ||
                depth[i] != depthCanary || depth[depth.size() - 1 - i] != depthCanary) {
                return false;
            }
        }
        return true;
    }

    // A live particle at eye depth z showing the sprite over screen columns [left, right) and
    // rows [top, bottom), rows counted from the top of the buffer.
    Partikel particle(const Sprite* sprite, float left, float top, float right, float bottom,
                      float z = 5.0f) {
        Partikel p;
        p.state = Partikel::Alive;
        if (sprite != nullptr) {
            EXPECT_TRUE(p.addImage(sprite));
        }
        p.eyePosition.z = z;
        place(p, left, top, right, bottom);
        return p;
    }
    static void place(Partikel& p, float left, float top, float right, float bottom) {
        const float x0 = left - W / 2, x1 = right - W / 2;
        const float y0 = H - top - H / 2, y1 = H - bottom - H / 2;
        p.corners = {ScreenPoint{x0, y0}, ScreenPoint{x1, y0}, ScreenPoint{x1, y1}, ScreenPoint{x0, y1}};
    }
    void draw(Partikel& p) { mapper->drawSprite(pixels(), depths(), p, W, H); }

    VirtualTimeSource clock{5000};
    std::unique_ptr<SpriteMapper> mapper;
    std::vector<std::uint8_t> frame;
    std::vector<float> depth;
};

TEST_F(SpriteMapperTest, IsOneInstanceUntilDestroyed) {
    EXPECT_EQ(SpriteMapper::instance(), mapper.get());
    mapper.reset();
    EXPECT_FALSE(SpriteMapper::exists());
}

TEST_F(SpriteMapperTest, DepthZeroIsDrawnAndNegativeDepthIsNot) {
    const auto sprite = plainSprite(4, 4, 255, {10, 20, 30});
    struct Case {
        float z;
        bool drawn;
    };
    for (const Case c : {Case{0.0f, true}, Case{-0.0f, true}, Case{2.5f, true}, Case{-0.5f, false},
                         Case{-1e-7f, false}, Case{nan, false}}) {
        SCOPED_TRACE(c.z);
        clearBuffers();
        Partikel p = particle(sprite.get(), 8, 8, 12, 12, c.z);
        draw(p);
        EXPECT_EQ(changedCount(), c.drawn ? 16 : 0);
    }
}

TEST_F(SpriteMapperTest, MapsThePictureUprightOntoTheQuad) {
    // A 2 x 2 picture magnified onto a 4 x 4 quad: each texel covers a 2 x 2 block, the
    // picture's top row at the top of the screen.
    const auto sprite = codedSprite(2, 2);
    Partikel p = particle(sprite.get(), 10, 20, 14, 24);
    draw(p);
    EXPECT_EQ(changedCount(), 16);
    for (int row = 20; row < 24; ++row) {
        for (int column = 10; column < 14; ++column) {
            const auto texelColumn = static_cast<std::uint8_t>((column - 10) / 2);
            const auto texelRow = static_cast<std::uint8_t>((row - 20) / 2);
            EXPECT_EQ(at(column, row), (Colour{99, texelRow, texelColumn})) << column << "," << row;
        }
    }
}

TEST_F(SpriteMapperTest, OpacityBlendsWithTheExactFloatArithmetic) {
    struct Case {
        std::uint8_t opacity;
        Colour sprite, old, expected;
    };
    const Case cases[] = {
        {0, {200, 100, 50}, {1, 2, 3}, {1, 2, 3}},          // never drawn
        {255, {200, 100, 50}, {1, 2, 3}, {200, 100, 50}},   // alpha is exactly 1
        {255, {0, 255, 1}, {255, 0, 254}, {0, 255, 1}},     // every byte value survives
        {128, {0, 0, 0}, {255, 255, 255}, {126, 126, 126}}, // 126.99999 truncates
        {128, {255, 255, 255}, {0, 0, 0}, {128, 128, 128}},
        {3, {212, 212, 212}, {127, 127, 127}, {128, 128, 128}}, // 3 x (1/255), not 3 / 255
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.opacity));
        clearBuffers();
        const auto sprite = plainSprite(2, 2, c.opacity, c.sprite);
        for (int row = 0; row < H; ++row) {
            for (int column = 0; column < W; ++column) {
                std::uint8_t* px = pixels() + (row * W + column) * 3;
                px[0] = c.old.blue;
                px[1] = c.old.green;
                px[2] = c.old.red;
            }
        }
        Partikel p = particle(sprite.get(), 0, 0, 2, 2);
        draw(p);
        EXPECT_EQ(at(0, 0), c.expected);
        EXPECT_EQ(at(1, 1), c.expected);
        EXPECT_EQ(at(2, 2), c.old);
    }
}

TEST_F(SpriteMapperTest, AFadingParticleLosesOpacityOverItsLife) {
    // An opaque sprite of blue 200, green 0, red 255 over blue 100, green 255, red 0.
    struct Case {
        std::uint32_t sinceBirth; // ms of a 1000 ms life
        Colour expected;
    };
    const Case cases[] = {
        {0, {200, 0, 255}},     // full opacity at birth
        {500, {150, 127, 127}}, // half way: alpha 0.5
        {1000, {100, 255, 0}},  // none at the end
        {1700, {100, 255, 0}},  // past its life (not yet updated): fully faded, nothing overshoots
    };
    const auto sprite = plainSprite(3, 3, 255, {200, 0, 255});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sinceBirth);
        clearBuffers();
        for (int i = 0; i < W * H; ++i) {
            pixels()[i * 3] = 100;
            pixels()[i * 3 + 1] = 255;
            pixels()[i * 3 + 2] = 0;
        }
        Partikel p = particle(sprite.get(), 4, 4, 7, 7);
        p.fade = 1;
        p.life = 1000;
        p.lifeStart = clock.tickCount();
        clock.advanceMs(c.sinceBirth);
        draw(p);
        EXPECT_EQ(at(5, 5), c.expected);
        clock.setTick(5000);
    }
}

TEST_F(SpriteMapperTest, ANonFadingParticleIgnoresItsAge) {
    const auto sprite = plainSprite(2, 2, 255, {9, 8, 7});
    Partikel p = particle(sprite.get(), 0, 0, 2, 2);
    p.life = 1000;
    p.lifeStart = clock.tickCount();
    clock.advanceMs(900);
    draw(p);
    EXPECT_EQ(at(1, 1), (Colour{9, 8, 7}));
}

TEST_F(SpriteMapperTest, AParticleBehindAWallIsHiddenThere) {
    // A wall at depth 10 over the left half of the buffer; the depth buffer is only read.
    for (int row = 0; row < H; ++row) {
        for (int column = 0; column < W / 2; ++column) {
            depths()[row * W + column] = 10.0f;
        }
    }
    const std::vector<float> before = depth;
    const auto sprite = plainSprite(4, 4, 255, {1, 2, 3});
    struct Case {
        float z;
        int drawnColumns; // of the 8 columns from 28 to 35
    };
    for (const Case c : {Case{20.0f, 4}, Case{10.0f, 8}, Case{9.5f, 8}}) {
        SCOPED_TRACE(c.z);
        std::memset(pixels(), background, W * H * 3);
        Partikel p = particle(sprite.get(), 28, 10, 36, 18, c.z);
        draw(p);
        EXPECT_EQ(changedCount(), c.drawnColumns * 8);
        EXPECT_EQ(changed(28, 12), c.drawnColumns == 8);
        EXPECT_TRUE(changed(35, 12));
        EXPECT_EQ(depth, before);
    }
}

TEST_F(SpriteMapperTest, QuadsPartlyOutsideAreDrawnOnlyInside) {
    const auto sprite = codedSprite(8, 8);
    struct Case {
        float left, top, right, bottom;
        int expected;
    };
    const Case cases[] = {
        {-4, -3, 4, 5, 4 * 5},    // over the top left corner
        {60, 44, 68, 52, 4 * 4},  // over the bottom right corner
        {-10, 10, 74, 18, W * 8}, // wider than the buffer
        {10, -20, 18, 60, 8 * H}, // taller than the buffer
        {-20, 10, -12, 18, 0},    // wholly left
        {70, 10, 78, 18, 0},      // wholly right
        {10, -30, 18, -22, 0},    // wholly above
        {10, 50, 18, 58, 0},      // wholly below
        {10, 10, 10, 18, 0},      // no width
        {10, 18, 18, 10, 0},      // upside down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " - " << c.right << "," << c.bottom);
        clearBuffers();
        Partikel p = particle(sprite.get(), c.left, c.top, c.right, c.bottom);
        draw(p);
        EXPECT_EQ(changedCount(), c.expected);
        EXPECT_TRUE(guardsIntact());
    }
    // The part inside shows the texels it would show if the quad were wholly inside.
    clearBuffers();
    Partikel p = particle(sprite.get(), -4, -3, 4, 5);
    draw(p);
    EXPECT_EQ(at(0, 0), (Colour{99, 3, 4}));
    EXPECT_EQ(at(3, 4), (Colour{99, 7, 7}));
}

TEST_F(SpriteMapperTest, CoordinatesThatAreNoNumberOrHugeStayInsideTheBuffers) {
    const auto sprite = codedSprite(8, 8);
    struct Case {
        float left, top, right, bottom;
        bool drawsSomething;
    };
    const float big = 3.0e38f;
    const Case cases[] = {
        {nan, 0, 8, 8, false},         {0, nan, 8, 8, false},
        {0, 0, nan, 8, false},         {0, 0, 8, nan, false},
        {-inf, 0, 8, 8, true},         {0, -inf, 8, 8, true},
        {0, 0, inf, 8, true},          {0, 0, 8, inf, true},
        {-inf, -inf, inf, inf, true},  {inf, inf, -inf, -inf, false},
        {-big, -big, big, big, true},  {-big, 0, -1e20f, 8, false},
        {2.0e9f, 0, 3.0e9f, 8, false}, {-3.0e9f, -3.0e9f, 3.0e9f, 3.0e9f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " - " << c.right << "," << c.bottom);
        clearBuffers();
        Partikel p = particle(sprite.get(), 0, 0, 8, 8);
        p.corners = {ScreenPoint{c.left - W / 2, H / 2 - c.top}, ScreenPoint{c.right - W / 2, H / 2 - c.top},
                     ScreenPoint{c.right - W / 2, H / 2 - c.bottom},
                     ScreenPoint{c.left - W / 2, H / 2 - c.bottom}};
        draw(p);
        EXPECT_EQ(changedCount() > 0, c.drawsSomething);
        EXPECT_TRUE(guardsIntact());
    }
}

TEST_F(SpriteMapperTest, TexelReadsStayInsideThePicture) {
    // The same step serves rows and columns: a 4 x 4 picture on a quad 4 wide and 7 tall asks
    // for rows 4 to 6, which read the last row; a 3 x 3 picture minified onto 10 x 10 pixels
    // ends on its last texel.
    const auto sprite = codedSprite(4, 4);
    Partikel p = particle(sprite.get(), 0, 0, 4, 7);
    draw(p);
    EXPECT_EQ(changedCount(), 28);
    for (int row = 3; row < 7; ++row) {
        EXPECT_EQ(at(2, row), (Colour{99, 3, 2})) << row;
    }
    clearBuffers();
    const auto small = codedSprite(3, 3);
    Partikel q = particle(small.get(), 0, 0, 10, 10);
    draw(q);
    EXPECT_EQ(at(9, 9), (Colour{99, 2, 2}));
}

TEST_F(SpriteMapperTest, ParticlesWithoutAUsablePictureOrNotAliveDrawNothing) {
    const auto sprite = plainSprite(4, 4, 255, {1, 2, 3});
    Partikel none = particle(nullptr, 0, 0, 8, 8);
    draw(none);
    EXPECT_EQ(changedCount(), 0);

    Sprite empty; // no pixels, slipped past addImage
    Partikel hollow = particle(nullptr, 0, 0, 8, 8);
    hollow.images[0] = &empty;
    hollow.imageCount = 1;
    draw(hollow);
    EXPECT_EQ(changedCount(), 0);

    Partikel waiting = particle(sprite.get(), 0, 0, 8, 8);
    waiting.state = Partikel::Waiting;
    draw(waiting);
    EXPECT_EQ(changedCount(), 0);

    Partikel alive = particle(sprite.get(), 0, 0, 8, 8);
    mapper->drawSprite(nullptr, depths(), alive, W, H);
    mapper->drawSprite(pixels(), nullptr, alive, W, H);
    mapper->drawSprite(pixels(), depths(), alive, 0, H);
    EXPECT_EQ(changedCount(), 0);
}

TEST_F(SpriteMapperTest, ThePictureAdvancesOncePerDrawing) {
    const auto first = plainSprite(2, 2, 255, {1, 1, 1});
    const auto second = plainSprite(2, 2, 255, {2, 2, 2});
    Partikel p = particle(first.get(), 0, 0, 2, 2);
    ASSERT_TRUE(p.addImage(second.get()));
    draw(p); // starts the picture clock on the first picture
    EXPECT_EQ(at(0, 0), (Colour{1, 1, 1}));
    clock.advanceMs(1);
    draw(p);
    EXPECT_EQ(at(0, 0), (Colour{2, 2, 2}));
    draw(p); // the tick count has not moved: same picture
    EXPECT_EQ(at(0, 0), (Colour{2, 2, 2}));
}

TEST_F(SpriteMapperTest, TheClippedLoopMatchesThePlainLoop) {
    // Translucent, magnified and minified pictures on quads with fractional corners, inside,
    // across every edge and far outside, over a depth buffer with a wall: byte for byte the same.
    auto sprite = codedSprite(7, 5);
    for (std::size_t i = 0; i < sprite->pixels.size(); i += 4) {
        sprite->pixels[i] = static_cast<std::uint8_t>((i * 37) % 256);
    }
    for (int row = 0; row < H; ++row) {
        for (int column = 0; column < W; ++column) {
            depths()[row * W + column] = (column + row) % 3 == 0 ? 4.0f : cleared;
        }
    }
    struct Case {
        float left, top, right, bottom;
    };
    const Case cases[] = {
        {3.25f, 2.75f, 20.5f, 15.1f},
        {-13.7f, -9.2f, 11.3f, 8.8f},
        {50.1f, 40.9f, 90.4f, 70.2f},
        {-500.5f, 10.0f, 30.3f, 20.0f},
        {10.0f, -700.2f, 14.9f, 33.3f},
        {-3.0f, -3.0f, 67.0f, 51.0f},
        {20.0f, 20.0f, 23.0f, 21.0f},
        {-2000.0f, -1500.0f, 2000.0f, 1500.0f},
        // 9 cut-off steps of 7 / 21 sum to 2.9999998 (texel 2), where 9 x 7 / 21 gives texel 3.
        {-9.0f, -9.0f, 12.0f, 12.0f},
    };
    const std::vector<float> depthBefore = depth;
    for (const Case& c : cases) {
        for (const std::uint8_t fade : {std::uint8_t{0}, std::uint8_t{1}}) {
            SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " - " << c.right << "," << c.bottom
                                            << " fade " << int(fade));
            std::vector<std::uint8_t> initial(W * H * 3);
            for (std::size_t i = 0; i < initial.size(); ++i) {
                initial[i] = static_cast<std::uint8_t>(i * 13);
            }
            std::vector<std::uint8_t> clipped = initial, plain = initial;
            Partikel a = particle(sprite.get(), c.left, c.top, c.right, c.bottom, 5.0f);
            Partikel b = a;
            a.fade = b.fade = fade;
            a.life = b.life = 1000;
            a.lifeStart = b.lifeStart = clock.tickCount() - 300;
            mapper->drawSprite(clipped.data(), depths(), a, W, H);
            mapper->drawSpriteReference(plain.data(), depths(), b, W, H);
            EXPECT_EQ(clipped, plain);
            EXPECT_NE(clipped, initial); // every case draws something
        }
    }
    EXPECT_EQ(depth, depthBefore);
}

TEST_F(SpriteMapperTest, TheRendererDrawsTheListInOrderOverItsOwnBuffers) {
    std::unique_ptr<SurfaceCache> cache(SurfaceCache::instance());
    std::unique_ptr<Renderer> renderer(Renderer::instance());
    ASSERT_EQ(renderer->getSpriteMapper(), mapper.get()); // the renderer took the one mapper
    mapper.release();
    std::vector<std::uint8_t> picture(W * H * 3);
    renderer->setViewport(W, H, picture.data(), 0); // draws no tiles: no projection
    renderer->clearDepth();
    const auto red = plainSprite(2, 2, 255, {0, 0, 255});
    const auto blue = plainSprite(2, 2, 255, {255, 0, 0});
    Partikel under = particle(red.get(), 0, 0, 4, 4);
    Partikel over = particle(blue.get(), 2, 2, 6, 6);
    Partikel behind = particle(red.get(), 0, 0, 8, 8, -1.0f);
    std::vector<Partikel*> list = {&under, nullptr, &over, &behind};
    renderer->drawSprites(list);
    auto pixel = [&](int column, int row) {
        const std::uint8_t* p = picture.data() + (row * W + column) * 3;
        return Colour{p[0], p[1], p[2]};
    };
    EXPECT_EQ(pixel(1, 1), (Colour{0, 0, 255}));
    EXPECT_EQ(pixel(3, 3), (Colour{255, 0, 0})); // the later particle lies over the earlier
    EXPECT_EQ(pixel(5, 5), (Colour{255, 0, 0}));
    EXPECT_EQ(pixel(7, 7), (Colour{128, 128, 128}));
    for (int i = 0; i < W * H; ++i) {
        ASSERT_EQ(renderer->getDepthBuffer()[i], cleared) << i;
    }
    renderer.reset();
    EXPECT_FALSE(SpriteMapper::exists()); // the renderer's destructor took the mapper with it
}

} // namespace
} // namespace quarnel
