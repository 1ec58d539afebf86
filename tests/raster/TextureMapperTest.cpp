#include "raster/TextureMapper.h"

#include "base/Clock.h"
#include "base/VirtualTimeSource.h"
#include "geometry/Triangle.h"
#include "lighting/SurfaceCache.h"
#include "lighting/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace quarnel {
namespace {

constexpr int pictureWidth = 64;
constexpr int pictureHeight = 48;
constexpr int margin = 4096; // guard bytes (and floats) on both sides of each buffer
constexpr std::uint8_t frameCanary = 0xCD;
constexpr float depthCanary = -7.0f;
constexpr std::uint8_t untouched = 0x11; // frame bytes before a draw
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// A corner given in picture coordinates before the half-pixel shift (Y up) at depth z; with a
// projection distance of 1 it projects back to exactly (X, Y) when z is a power of two.
struct Corner {
    float X, Y, z = 1.0f;
    float s = 0.0f, t = 0.0f; // texel column and row
};

using Pixel = std::pair<int, int>; // picture column, picture row
using PixelSet = std::set<Pixel>;

// The coverage rule by pixel centres, evaluated directly in double: the row's centre lies above
// the lowest corner and not above the highest, and the pixel's centre right of the left edge and
// not right of the right edge.
bool covers(std::array<Corner, 3> c, double cx, double cy) {
    auto before = [](const Corner& a, const Corner& b) { return a.Y > b.Y; };
    if (before(c[0], c[1])) {
        std::swap(c[0], c[1]);
    }
    if (before(c[0], c[2])) {
        std::swap(c[0], c[2]);
    }
    if (before(c[1], c[2])) {
        std::swap(c[1], c[2]);
    }
    if (!(c[0].Y < cy && cy <= c[2].Y)) {
        return false;
    }
    auto at = [cy](const Corner& a, const Corner& b) {
        return a.X + (static_cast<double>(b.X) - a.X) * (cy - a.Y) / (static_cast<double>(b.Y) - a.Y);
    };
    const double longX = at(c[0], c[2]);
    const double shortX = cy <= c[1].Y ? at(c[0], c[1]) : at(c[1], c[2]);
    return std::min(longX, shortX) < cx && cx <= std::max(longX, shortX);
}

PixelSet expectedCoverage(const std::array<Corner, 3>& c) {
    PixelSet pixels;
    for (int y = 0; y < pictureHeight; ++y) {
        for (int x = 0; x < pictureWidth; ++x) {
            if (covers(c, x + 0.5, y + 0.5)) {
                pixels.insert({x, y});
            }
        }
    }
    return pixels;
}

class TextureMapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setSource(&clock);
        texture.create(32, Image::Indexed8, 32);
        keyed.create(32, Image::Indexed8, 32);
        keyed.setColorKey(0);
        plain = codedSurface(texture);
        masked = codedSurface(keyed);
        frame.assign(pictureWidth * pictureHeight * 3 + 2 * margin, frameCanary);
        depth.assign(pictureWidth * pictureHeight + 2 * margin, depthCanary);
        clearBuffers(100.0f);
    }
    void TearDown() override {
        mapper.reset();
        cache.reset();
        Clock::setSource(nullptr);
    }

    // A surface whose texel (s, t) reads blue s, green t, red 200, so a pixel tells which texel
    // it took.
    SurfaceHandle codedSurface(const Texture& source) {
        const SurfaceHandle handle = cache->makeSurface(&source);
        Surface* surface = cache->lookup(handle.id, handle.slot);
        EXPECT_NE(surface, nullptr);
        const int bpp = Image::bytesPerPixel(surface->format);
        for (int j = 0; j < 32 * 32; ++j) {
            surface->pixels[bpp * j] = static_cast<std::uint8_t>(j & 31);
            surface->pixels[bpp * j + 1] = static_cast<std::uint8_t>(j >> 5);
            surface->pixels[bpp * j + 2] = 200;
        }
        return handle;
    }
    Surface& surfaceOf(SurfaceHandle handle) { return *cache->slots[static_cast<std::size_t>(handle.slot)]; }

    void clearBuffers(float depthValue) {
        std::fill(frameData(), frameData() + pictureWidth * pictureHeight * 3, untouched);
        std::fill(depthData(), depthData() + pictureWidth * pictureHeight, depthValue);
    }
    std::uint8_t* frameData() { return frame.data() + margin; }
    float* depthData() { return depth.data() + margin; }

    static Triangle triangleOf(const std::array<Corner, 3>& c, SurfaceHandle handle, int colorKey = -1) {
        Triangle triangle;
        for (std::size_t k = 0; k < 3; ++k) {
            const float z = c[k].z;
            triangle.corners[k] = Vec((c[k].X - pictureWidth / 2) * z, (c[k].Y - pictureHeight / 2) * z, z);
            triangle.texCoords[k] = {c[k].s, c[k].t};
        }
        triangle.surfaceId = handle.id;
        triangle.surfaceSlot = handle.slot;
        triangle.colorKey = colorKey;
        return triangle;
    }
    void draw(const Triangle& triangle) {
        mapper->drawTriangle(triangle, pictureHeight, pictureWidth, 1.0f, frameData(), depthData());
    }
    void draw(const std::array<Corner, 3>& c) { draw(triangleOf(c, plain)); }

    // Picture row y is memory row height - 1 - y.
    const std::uint8_t* pixel(int x, int y) {
        return frameData() + 3 * ((pictureHeight - 1 - y) * pictureWidth + x);
    }
    float& depthAt(int x, int y) { return depthData()[(pictureHeight - 1 - y) * pictureWidth + x]; }
    bool written(int x, int y) { return pixel(x, y)[2] == 200; }
    PixelSet drawnPixels() {
        PixelSet pixels;
        for (int y = 0; y < pictureHeight; ++y) {
            for (int x = 0; x < pictureWidth; ++x) {
                if (written(x, y)) {
                    pixels.insert({x, y});
                }
            }
        }
        return pixels;
    }
    bool guardsIntact() {
        const bool frameOk =
            std::all_of(frame.begin(), frame.begin() + margin,
                        [](std::uint8_t b) { return b == frameCanary; }) &&
            std::all_of(frame.end() - margin, frame.end(), [](std::uint8_t b) { return b == frameCanary; });
        const bool depthOk =
            std::all_of(depth.begin(), depth.begin() + margin, [](float f) { return f == depthCanary; }) &&
            std::all_of(depth.end() - margin, depth.end(), [](float f) { return f == depthCanary; });
        return frameOk && depthOk;
    }

    VirtualTimeSource clock{1000};
    std::unique_ptr<SurfaceCache> cache{SurfaceCache::instance()};
    std::unique_ptr<TextureMapper> mapper{TextureMapper::instance()};
    Texture texture;
    Texture keyed;
    SurfaceHandle plain;
    SurfaceHandle masked;
    std::vector<std::uint8_t> frame;
    std::vector<float> depth;
};

TEST_F(TextureMapperTest, CoverageFollowsPixelCentres) {
    using Tri = std::array<Corner, 3>;
    const Tri cases[] = {
        {{{10, 2}, {40, 18}, {20, 34}}}, // long edge on the left
        {{{20, 34}, {10, 2}, {40, 18}}}, // the same, given in another order
        {{{40, 18}, {20, 34}, {10, 2}}},
        {{{10, 2}, {-10, 18}, {20, 34}}},          // long edge on the right
        {{{4, 4}, {44, 4}, {44, 44}}},             // flat bottom, second corner to the right
        {{{44, 4}, {4, 4}, {24, 44}}},             // flat bottom, second corner to the left
        {{{4, 4}, {44, 44}, {4, 44}}},             // flat top, middle corner to the right
        {{{24, 4}, {4, 44}, {44, 44}}},            // flat top, middle corner to the left
        {{{4.5, 4.5}, {40.5, 4.5}, {40.5, 40.5}}}, // edges through pixel centres
        {{{10, -24}, {50, -24}, {30, 40}}},        // reaching below the picture
        {{{10, 10}, {50, 10}, {30, 74}}},          // reaching above it
        {{{-20, 4}, {40, 4}, {10, 36}}},           // reaching past its left edge
        {{{30, 4}, {90, 4}, {60, 36}}},            // and past its right edge
        {{{4, 4.25}, {40, 4.375}, {20, 4.4375}}},  // within one row: no row centre inside
    };
    for (const Tri& c : cases) {
        clearBuffers(100.0f);
        draw(c);
        EXPECT_EQ(drawnPixels(), expectedCoverage(c))
            << "(" << c[0].X << "," << c[0].Y << ") (" << c[1].X << "," << c[1].Y << ") (" << c[2].X << ","
            << c[2].Y << ")";
    }
    EXPECT_TRUE(guardsIntact());
}

TEST_F(TextureMapperTest, TrianglesReachingOutOfThePictureKeepTheirTexels) {
    // Texel (s, t) = ((X + 40) / 8, (Y + 40) / 8) over a triangle much larger than the picture,
    // whose corners lie left of and below it: the rows and pixels stepped over still count.
    const std::array<Corner, 3> c{{{-40, -40, 1, 0, 0}, {100, -40, 1, 17.5f, 0}, {30, 100, 1, 8.75f, 17.5f}}};
    for (bool depthTest : {true, false}) {
        mapper->setDepthTest(depthTest);
        clearBuffers(100.0f);
        draw(triangleOf(c, plain));
        const PixelSet drawn = drawnPixels();
        ASSERT_EQ(drawn, expectedCoverage(c));
        for (const Pixel& p : drawn) {
            ASSERT_EQ(pixel(p.first, p.second)[0], static_cast<int>((p.first + 40.5) / 8))
                << p.first << "," << p.second;
            ASSERT_EQ(pixel(p.first, p.second)[1], static_cast<int>((p.second + 40.5) / 8))
                << p.first << "," << p.second;
        }
    }
}

TEST_F(TextureMapperTest, PixelOnASharedEdgeIsDrawnByOneTriangleOnly) {
    const std::array<Corner, 3> lower{{{4, 4}, {44, 4}, {44, 44}}};
    const std::array<Corner, 3> upper{{{4, 4}, {44, 44}, {4, 44}}};
    draw(lower);
    const PixelSet a = drawnPixels();
    clearBuffers(100.0f);
    draw(upper);
    const PixelSet b = drawnPixels();

    PixelSet both;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(both, both.begin()));
    EXPECT_TRUE(both.empty()) << both.size() << " pixels drawn twice";
    PixelSet all = a;
    all.insert(b.begin(), b.end());
    // The diagonal runs through the centres of (4, 4) ... (43, 43); together the two fill the
    // square of pixels 4 to 43 exactly.
    EXPECT_EQ(all.size(), 40u * 40u);
    EXPECT_EQ(*all.begin(), (Pixel{4, 4}));
    EXPECT_EQ(*all.rbegin(), (Pixel{43, 43}));
    EXPECT_TRUE(a.count({20, 20}) + b.count({20, 20}) == 1);
}

TEST_F(TextureMapperTest, CollinearOrDegenerateTrianglesDrawNothing) {
    using Tri = std::array<Corner, 3>;
    const Tri cases[] = {
        {{{0, 0}, {10, 10}, {20, 20}}},  {{{5, 5}, {40, 30}, {5, 5}}},
        {{{30, 2}, {30, 20}, {30, 40}}}, {{{2, 20}, {60, 20}, {30, 20}}},
        {{{7, 7}, {7, 7}, {7, 7}}},      {{{-1e30f, -1e30f}, {1e30f, 1e30f}, {0, 0}}},
    };
    for (const Tri& c : cases) {
        clearBuffers(100.0f);
        draw(c);
        EXPECT_TRUE(drawnPixels().empty());
    }
    EXPECT_TRUE(guardsIntact());
}

TEST_F(TextureMapperTest, TexelsArePerspectiveCorrectAtEveryPixel) {
    // Corners at depths 1, 4 and 2: an affine mapping would be off by many texels inside.
    const std::array<Corner, 3> c{{{4, 4, 1, 0.5f, 0.5f}, {60, 10, 4, 31.5f, 4}, {20, 44, 2, 8, 31.5f}}};
    draw(triangleOf(c, plain));
    const PixelSet drawn = drawnPixels();
    ASSERT_EQ(drawn, expectedCoverage(c));
    int exact = 0;
    for (const Pixel& p : drawn) {
        // Screen-space barycentric weights of the pixel centre, then s and t over z.
        const double px = p.first + 0.5, py = p.second + 0.5;
        const double d = (c[1].Y - c[2].Y) * (c[0].X - c[2].X) + (c[2].X - c[1].X) * (c[0].Y - c[2].Y);
        const double l0 = ((c[1].Y - c[2].Y) * (px - c[2].X) + (c[2].X - c[1].X) * (py - c[2].Y)) / d;
        const double l1 = ((c[2].Y - c[0].Y) * (px - c[2].X) + (c[0].X - c[2].X) * (py - c[2].Y)) / d;
        const double l[3] = {l0, l1, 1.0 - l0 - l1};
        double w = 0, sw = 0, tw = 0;
        for (int k = 0; k < 3; ++k) {
            w += l[k] / c[k].z;
            sw += l[k] * c[k].s / c[k].z;
            tw += l[k] * c[k].t / c[k].z;
        }
        const int s = std::clamp(static_cast<int>(sw / w), 0, 31);
        const int t = std::clamp(static_cast<int>(tw / w), 0, 31);
        const std::uint8_t* got = pixel(p.first, p.second);
        ASSERT_LE(std::abs(got[0] - s), 1) << p.first << "," << p.second;
        ASSERT_LE(std::abs(got[1] - t), 1) << p.first << "," << p.second;
        exact += got[0] == s && got[1] == t;
        // The depth entry holds the reciprocal of the interpolated 1/z.
        EXPECT_NEAR(depthAt(p.first, p.second), 1.0 / w, 1e-4 / w);
    }
    EXPECT_GT(exact, static_cast<int>(drawn.size() * 9 / 10));
}

TEST_F(TextureMapperTest, DepthTestDrawsNearerAndEqualDepthsOnly) {
    struct Case {
        float stored;
        bool drawn;
    };
    // The triangle lies at depth 1 everywhere: w is 1 and so is every pixel's z.
    const Case cases[] = {{100.0f, true}, {1.0f, true}, {0.99999994f, false},
                          {0.5f, false},  {nan, false}, {13979697152.0f, true}};
    const std::array<Corner, 3> c{{{4, 4}, {44, 4}, {44, 44}}};
    for (const Case& k : cases) {
        clearBuffers(k.stored);
        draw(c);
        EXPECT_EQ(written(30, 10), k.drawn) << k.stored;
        EXPECT_EQ(drawnPixels().empty(), !k.drawn) << k.stored;
        if (k.drawn) {
            EXPECT_EQ(depthAt(30, 10), 1.0f);
        }
        EXPECT_FALSE(written(2, 2));
        EXPECT_TRUE(depthAt(2, 2) == k.stored || std::isnan(k.stored));
    }
}

TEST_F(TextureMapperTest, WithoutDepthTestEveryCoveredPixelIsDrawnAndDepthsStay) {
    mapper->setDepthTest(false);
    const std::array<Corner, 3> c{{{4, 4, 1, 0, 0}, {44, 4, 1, 40, 0}, {44, 44, 1, 40, 40}}};
    for (SurfaceHandle handle : {plain, masked}) {
        clearBuffers(0.25f);
        draw(triangleOf(c, handle, handle == masked ? 0 : -1));
        EXPECT_EQ(drawnPixels(), expectedCoverage(c));
        EXPECT_EQ(depthAt(30, 10), 0.25f);
        // The 4-byte surface is read texel by texel, not as 3-byte texels.
        EXPECT_EQ(pixel(30, 10)[0], 26);
        EXPECT_EQ(pixel(30, 10)[1], 6);
    }
    mapper->setDepthTest(true);
    clearBuffers(0.25f);
    draw(c);
    EXPECT_TRUE(drawnPixels().empty());
}

TEST_F(TextureMapperTest, TransparentTexelsLeaveBothBuffers) {
    Surface& surface = surfaceOf(masked);
    for (int j = 0; j < 32 * 32; ++j) {
        surface.pixels[4 * j + 3] = (j & 31) < 16 ? 1 : 0; // texel columns 16 and up transparent
    }
    surface.pixels[4 * (5 * 32 + 3) + 3] = 2; // only exactly 1 is opaque
    // Texel column s follows picture column X - 4, texel row t follows picture row Y - 4.
    const std::array<Corner, 3> c{{{4, 4, 1, 0, 0}, {36, 4, 1, 32, 0}, {4, 36, 1, 0, 32}}};
    clearBuffers(50.0f);
    draw(triangleOf(c, masked, 0));
    EXPECT_TRUE(written(10, 5));
    EXPECT_EQ(pixel(10, 5)[0], 6);
    EXPECT_EQ(depthAt(10, 5), 1.0f);
    for (const Pixel& p : std::vector<Pixel>{{25, 6}, {30, 5}, {7, 9}}) {
        EXPECT_FALSE(written(p.first, p.second)) << p.first << "," << p.second;
        EXPECT_EQ(pixel(p.first, p.second)[0], untouched);
        EXPECT_EQ(depthAt(p.first, p.second), 50.0f);
    }
    // A colour key of -1 on the same surface draws it opaque.
    clearBuffers(50.0f);
    draw(triangleOf(c, masked, -1));
    EXPECT_TRUE(written(25, 6));
    EXPECT_EQ(pixel(25, 6)[0], 21);
}

TEST_F(TextureMapperTest, TriangleWithoutCachedSurfaceDrawsNothing) {
    const std::array<Corner, 3> c{{{4, 4}, {44, 4}, {44, 44}}};
    const SurfaceHandle gone[] = {
        {-1, 0}, {plain.id + 100, plain.slot}, {plain.id, 2999}, {plain.id, -3}, {plain.id, 3000}};
    for (SurfaceHandle handle : gone) {
        draw(triangleOf(c, handle));
        EXPECT_TRUE(drawnPixels().empty());
    }
    cache->slots[static_cast<std::size_t>(plain.slot)]->age = 7;
    draw(triangleOf(c, plain));
    EXPECT_EQ(cache->slots[static_cast<std::size_t>(plain.slot)]->age, 0);
}

TEST_F(TextureMapperTest, HostileInputNeverTouchesMemoryOutsideTheBuffers) {
    using Tri = std::array<Corner, 3>;
    const Tri cases[] = {
        {{{nan, 4}, {44, 4}, {44, 44}}},
        {{{4, nan}, {44, 4}, {44, 44}}},
        {{{4, 4, nan}, {44, 4}, {44, 44}}},
        {{{4, 4, 0}, {44, 4}, {44, 44}}},
        {{{4, 4, -1}, {44, 4, 2}, {44, 44}}},
        {{{inf, 4}, {44, 4}, {44, 44}}},
        {{{4, -inf}, {44, 4}, {44, 44}}},
        {{{-1e30f, -1e30f}, {1e30f, -1e30f}, {0, 1e30f}}},
        {{{-3e38f, 4}, {3e38f, 5}, {0, 3e38f}}},
        {{{1e30f, 1e30f}, {1e30f, 2e30f}, {3e30f, 1e30f}}},
        {{{-1e30f, -1e30f}, {-1e30f, -2e30f}, {-3e30f, -1e30f}}},
        {{{4, 4, 1, 1e30f, -1e30f}, {44, 4, 1, nan, 0}, {44, 44, 1, inf, -inf}}},
        {{{4, 4, 1, 1e30f, 1e30f}, {44, 4, 1, 1e30f, 1e30f}, {44, 44, 1, 1e30f, 1e30f}}},
        {{{4, 4, 1e-30f}, {44, 4, 1e30f}, {44, 44, 1e-20f}}},
        {{{4, 4}, {4.0001f, 1e30f}, {4.0002f, 4}}},
    };
    for (bool depthTest : {true, false}) {
        mapper->setDepthTest(depthTest);
        for (SurfaceHandle handle : {plain, masked}) {
            for (const Tri& c : cases) {
                clearBuffers(100.0f);
                draw(triangleOf(c, handle, handle == masked ? 0 : -1));
                ASSERT_TRUE(guardsIntact());
                for (const Pixel& p : drawnPixels()) {
                    ASSERT_LT(pixel(p.first, p.second)[0], 32); // a texel of the surface
                    ASSERT_LT(pixel(p.first, p.second)[1], 32);
                }
            }
        }
    }
}

TEST_F(TextureMapperTest, HugeTriangleFillsThePictureWithClampedTexels) {
    const std::array<Corner, 3> c{
        {{-1e5f, -1e5f, 1, -500, -500}, {1e5f, -1e5f, 1, 900, -500}, {0, 1e5f, 1, 0, 900}}};
    draw(triangleOf(c, plain));
    EXPECT_EQ(drawnPixels().size(), static_cast<std::size_t>(pictureWidth * pictureHeight));
    EXPECT_TRUE(guardsIntact());
}

TEST_F(TextureMapperTest, SpanEntryDrawsOnlyThePartInsideThePicture) {
    ASSERT_TRUE(mapper->beginSpans(surfaceOf(plain), -1, pictureHeight, pictureWidth, frameData(),
                                   depthData(), 0.0f, 0.5f, 0.0f));
    // Starting 10 pixels left of the picture: pixel x takes texel column (x + 10) / 2, row 2.
    mapper->drawSpan(3, -10, 100, 1.0f, 0.0f, 2.5f);
    mapper->drawSpan(-1, 0, 64, 1.0f, 0.0f, 0.0f);
    mapper->drawSpan(pictureHeight, 0, 64, 1.0f, 0.0f, 0.0f);
    for (int x = 0; x < pictureWidth; ++x) {
        ASSERT_TRUE(written(x, 3));
        EXPECT_EQ(pixel(x, 3)[0], std::min(31, (x + 10) / 2)) << x;
        EXPECT_EQ(pixel(x, 3)[1], 2);
        EXPECT_EQ(depthAt(x, 3), 1.0f);
    }
    EXPECT_EQ(drawnPixels().size(), static_cast<std::size_t>(pictureWidth));
    EXPECT_TRUE(guardsIntact());
    Image flat;
    flat.create(100, Image::Bgr24, 4); // not addressable by shift
    flat.pixels.clear();
    EXPECT_FALSE(
        mapper->beginSpans(flat, -1, pictureHeight, pictureWidth, frameData(), depthData(), 0, 0, 0));
}

} // namespace
} // namespace quarnel
