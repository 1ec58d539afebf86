// The fast rasterizer against the texture mapper's plain loop: the same random triangles (picture
// edges, clipping, corners at or behind the eye and not-a-number corners, colour keys, both depth
// modes) drawn by both over the same buffers must leave the same bytes, by every span kernel the
// processor runs, walked from the top in runs of any length and drawn from a recorded walk in any
// order.
#include "raster/RasterTriangle.h"
#include "raster/SpanKernel.h"
#include "raster/TextureMapper.h"

#include "base/Clock.h"
#include "base/VirtualTimeSource.h"
#include "geometry/Triangle.h"
#include "lighting/SurfaceCache.h"
#include "lighting/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace quarnel {
namespace {

struct PictureSize {
    int width;
    int height;
};

// Picture sizes the comparison runs at; the projection distance follows the width.
const PictureSize sizes[] = {{64, 48}, {640, 400}, {37, 23}};

// Runs of rows walked from the top: one row at a time, a few, the workers' runs, the whole picture.
const int runLengths[] = {1, 3, 8, 100000};

class RasterTriangleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setSource(&clock);
        plainTexture.create(32, Image::Indexed8, 32);
        keyedTexture.create(64, Image::Indexed8, 32);
        keyedTexture.setColorKey(0);
        handles[0] = filledSurface(plainTexture, false);
        handles[1] = filledSurface(keyedTexture, true);
    }
    void TearDown() override {
        mapper.reset();
        cache.reset();
        Clock::setSource(nullptr);
    }

    // A surface of random texels; a masked one has random opacity bytes of 0 and 1.
    SurfaceHandle filledSurface(const Texture& texture, bool masked) {
        const SurfaceHandle handle = cache->makeSurface(&texture);
        Surface* surface = cache->lookup(handle.id, handle.slot);
        EXPECT_NE(surface, nullptr);
        for (std::size_t j = 0; j < surface->pixels.size(); ++j) {
            surface->pixels[j] = static_cast<std::uint8_t>(random());
            if (masked && j % 4 == 3) {
                surface->pixels[j] = random() % 3 == 0 ? 0 : 1;
            }
        }
        return handle;
    }

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }

    // A random triangle over a picture of the given size with projection distance `width`:
    // corners well beyond the picture's edges, depths over three decades, texel coordinates
    // beyond the surface, and now and then a corner at or behind the eye, at infinity or NaN,
    // a flat top or bottom, or three corners on a line.
    Triangle randomTriangle(const PictureSize& size) {
        Triangle triangle;
        const float w = static_cast<float>(size.width);
        const float h = static_cast<float>(size.height);
        float X[3], Y[3], Z[3];
        for (int k = 0; k < 3; ++k) {
            X[k] = uniform(-0.6f * w, 1.6f * w);
            Y[k] = uniform(-0.6f * h, 1.6f * h);
            Z[k] = std::exp(uniform(-1.0f, 6.0f));
        }
        const int shape = static_cast<int>(random() % 20);
        if (shape == 0) {
            Y[1] = Y[0]; // flat
        } else if (shape == 1) {
            X[2] = X[0] + (X[1] - X[0]) * 0.5f; // on a line
            Y[2] = Y[0] + (Y[1] - Y[0]) * 0.5f;
        } else if (shape == 2) {
            X[1] = X[0] + uniform(-3.0f, 3.0f); // small
            Y[1] = Y[0] + uniform(-3.0f, 3.0f);
            X[2] = X[0] + uniform(-3.0f, 3.0f);
            Y[2] = Y[0] + uniform(-3.0f, 3.0f);
        } else if (shape == 3) {
            const float odd[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(), 1e-30f};
            Z[random() % 3] = odd[random() % 5];
        } else if (shape == 4) {
            X[random() % 3] = std::numeric_limits<float>::quiet_NaN();
        } else if (shape == 5) {
            Y[0] = std::floor(Y[0]) + 0.5f; // corners on pixel centres
            X[0] = std::floor(X[0]) + 0.5f;
            Y[2] = std::floor(Y[2]) + 0.5f;
        }
        for (std::size_t k = 0; k < 3; ++k) {
            const float z = Z[k];
            triangle.corners[k] = Vec((X[k] - 0.5f - static_cast<float>(size.width / 2)) * z / w,
                                      (Y[k] - 0.5f - static_cast<float>(size.height / 2)) * z / w, z);
            triangle.texCoords[k] = {std::trunc(uniform(-8.0f, 72.0f)), std::trunc(uniform(-8.0f, 40.0f))};
        }
        const SurfaceHandle handle = handles[random() % 2];
        triangle.surfaceId = handle.id;
        triangle.surfaceSlot = handle.slot;
        triangle.colorKey = random() % 4 == 0 ? -1 : 0;
        return triangle;
    }

    // Depth entries of every kind a frame can meet: cleared, finite, equal neighbours, NaN.
    void randomBuffers(std::vector<std::uint8_t>& frame, std::vector<float>& depth) {
        for (std::uint8_t& byte : frame) {
            byte = static_cast<std::uint8_t>(random());
        }
        for (float& entry : depth) {
            const int kind = static_cast<int>(random() % 8);
            entry = kind < 5   ? RasterTriangle::clearDepth
                    : kind < 7 ? std::exp(uniform(-1.0f, 6.0f))
                               : std::numeric_limits<float>::quiet_NaN();
        }
    }

    VirtualTimeSource clock{1000};
    std::unique_ptr<SurfaceCache> cache{SurfaceCache::instance()};
    std::unique_ptr<TextureMapper> mapper{TextureMapper::instance()};
    std::mt19937 random{20261220};
    // The comparison itself: random triangles at every picture size, by the given kernel.
    void drawRandomTriangles(SpanKernel kernel);

    Texture plainTexture;
    Texture keyedTexture;
    SurfaceHandle handles[2];
};

TEST_F(RasterTriangleTest, RandomTrianglesGiveTheReferenceBytesForEveryKernelRunLengthAndRecordedWalk) {
    const std::vector<SpanKernel> kernels = runnableSpanKernels();
    ASSERT_EQ(kernels.front(), SpanKernel::Scalar);
    for (const SpanKernel kernel : kernels) {
        SCOPED_TRACE(spanKernelName(kernel));
        drawRandomTriangles(kernel);
    }
}

void RasterTriangleTest::drawRandomTriangles(SpanKernel kernel) {
    for (const PictureSize& size : sizes) {
        const std::size_t pixels =
            static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
        std::vector<std::uint8_t> frame(pixels * 3);
        std::vector<float> depth(pixels);
        randomBuffers(frame, depth);
        std::vector<std::uint8_t> referenceFrame = frame;
        std::vector<float> referenceDepth = depth;
        // One picture per band split, and a last one drawn from recorded walks.
        const std::size_t recorded = std::size(runLengths);
        std::vector<std::vector<std::uint8_t>> fastFrames(recorded + 1, frame);
        std::vector<std::vector<float>> fastDepths(recorded + 1, depth);
        std::vector<RasterTriangle::RowEdges> table(static_cast<std::size_t>(size.height) + 7);
        const float distance = static_cast<float>(size.width);
        int drawn = 0;
        Triangle triangle;
        for (int n = 0; n < 400; ++n) {
            // Now and then the last triangle's corners again with other texels: every depth it meets
            // is its own, the case of a texel at exactly the stored depth.
            if (n == 0 || random() % 10 != 0) {
                triangle = randomTriangle(size);
            } else {
                const Triangle other = randomTriangle(size);
                triangle.texCoords = other.texCoords;
                triangle.surfaceId = other.surfaceId;
                triangle.surfaceSlot = other.surfaceSlot;
                triangle.colorKey = other.colorKey;
            }
            const bool depthTest = random() % 5 != 0;
            mapper->setDepthTest(depthTest);
            mapper->drawTriangle(triangle, size.height, size.width, distance, referenceFrame.data(),
                                 referenceDepth.data());
            RasterTriangle fast;
            const Surface* surface = cache->lookup(triangle.surfaceId, triangle.surfaceSlot);
            ASSERT_NE(surface, nullptr);
            if (!fast.setUp(triangle, *surface, depthTest, size.width, size.height, distance)) {
                continue;
            }
            ++drawn;
            for (std::size_t split = 0; split < recorded; ++split) {
                const int run = runLengths[split];
                const RasterTarget target{fastFrames[split].data(), fastDepths[split].data(), size.width,
                                          size.height, kernel};
                for (int from = 0; from < size.height; from += run) {
                    fast.drawRows(target, from, from + run);
                }
            }
            // The walk recorded after other entries of a table, its edges kept every third row
            // (every third triangle with an entry too little room, so that its rows are walked
            // from the top instead); its rows drawn in runs of 5 from the bottom up, the runs
            // reaching past both picture edges.
            const int entries = fast.checkpoints(size.height, 3);
            const bool room = n % 3 != 0;
            fast.record(table.data() + n % 7, room ? entries : entries - 1, size.height, 3);
            ASSERT_EQ(fast.isRecorded(), room) << "triangle " << n << ", " << entries << " entries";
            const RasterTarget target{fastFrames[recorded].data(), fastDepths[recorded].data(), size.width,
                                      size.height, kernel};
            for (int from = size.height + 3; from > -5; from -= 5) {
                fast.drawRows(target, from, from + 5);
            }
            // Compared often, before later triangles can cover a difference (small pictures after
            // every triangle).
            if (pixels <= 64 * 48 || n % 16 == 15 || n == 399) {
                for (std::size_t split = 0; split <= recorded; ++split) {
                    const int run = split < recorded ? runLengths[split] : 0; // 0: recorded walk
                    ASSERT_EQ(fastFrames[split], referenceFrame)
                        << size.width << "x" << size.height << ", runs of " << run << ", triangle " << n;
                    ASSERT_EQ(
                        std::memcmp(fastDepths[split].data(), referenceDepth.data(), pixels * sizeof(float)),
                        0)
                        << size.width << "x" << size.height << ", runs of " << run << ", triangle " << n;
                }
            }
        }
        EXPECT_GT(drawn, 200) << size.width << "x" << size.height;
    }
}

// A surface of more rows than 16 bits hold, which the eight-lane kernels work texel rows out in:
// its triangles still land on the plain loop's texels, by every kernel.
TEST_F(RasterTriangleTest, TexelRowsPast32767GiveTheReferenceBytesForEveryKernel) {
    Texture tall;
    tall.create(2, Image::Indexed8, 40000);
    const SurfaceHandle handle = filledSurface(tall, false);
    const Surface* surface = cache->lookup(handle.id, handle.slot);
    ASSERT_NE(surface, nullptr);
    const PictureSize size{64, 48};
    const float distance = static_cast<float>(size.width);
    std::vector<Triangle> triangles(60);
    for (Triangle& triangle : triangles) {
        triangle = randomTriangle(size);
        triangle.surfaceId = handle.id;
        triangle.surfaceSlot = handle.slot;
        triangle.colorKey = -1;
        for (auto& texel : triangle.texCoords) {
            texel = {std::trunc(uniform(-1.0f, 3.0f)), std::trunc(uniform(32000.0f, 40500.0f))};
        }
    }
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(size.width * size.height) * 3);
    std::vector<float> depth(static_cast<std::size_t>(size.width * size.height));
    randomBuffers(frame, depth);
    std::vector<std::uint8_t> referenceFrame = frame;
    std::vector<float> referenceDepth = depth;
    mapper->setDepthTest(true);
    for (const Triangle& triangle : triangles) {
        mapper->drawTriangle(triangle, size.height, size.width, distance, referenceFrame.data(), referenceDepth.data());
    }
    for (const SpanKernel kernel : runnableSpanKernels()) {
        SCOPED_TRACE(spanKernelName(kernel));
        std::vector<std::uint8_t> fastFrame = frame;
        std::vector<float> fastDepth = depth;
        const RasterTarget target{fastFrame.data(), fastDepth.data(), size.width, size.height, kernel};
        for (const Triangle& triangle : triangles) {
            RasterTriangle fast;
            if (fast.setUp(triangle, *surface, true, size.width, size.height, distance)) {
                fast.drawRows(target, 0, size.height);
            }
        }
        EXPECT_EQ(fastFrame, referenceFrame);
        EXPECT_EQ(std::memcmp(fastDepth.data(), referenceDepth.data(), depth.size() * sizeof(float)), 0);
    }
}

TEST_F(RasterTriangleTest, EveryKernelReportsAWrittenDepthEqualToTheClearValue) {
    // A square at exactly the clear depth over a cleared buffer: every pixel passes the test.
    const PictureSize size{64, 48};
    const Surface& surface = *cache->lookup(handles[0].id, handles[0].slot);
    Triangle atClear;
    const float z = RasterTriangle::clearDepth;
    atClear.corners = {Vec(-10.0f * z / 64.0f, -10.0f * z / 64.0f, z), Vec(10.0f * z / 64.0f, -10.0f * z / 64.0f, z),
                       Vec(0.0f, 10.0f * z / 64.0f, z)};
    atClear.surfaceId = handles[0].id;
    atClear.surfaceSlot = handles[0].slot;
    // At a nearer depth the same triangle writes no clear value.
    Triangle nearer = atClear;
    for (Vec& corner : nearer.corners) {
        corner.x /= 1024.0f;
        corner.y /= 1024.0f;
        corner.z /= 1024.0f;
    }
    for (const SpanKernel kernel : runnableSpanKernels()) {
        SCOPED_TRACE(spanKernelName(kernel));
        std::vector<std::uint8_t> frame(64 * 48 * 3, 0);
        std::vector<float> depth(64 * 48, RasterTriangle::clearDepth);
        const RasterTarget target{frame.data(), depth.data(), size.width, size.height, kernel};
        RasterTriangle fast;
        ASSERT_TRUE(fast.setUp(atClear, surface, true, size.width, size.height, 64.0f));
        EXPECT_TRUE(fast.drawRows(target, 0, size.height));
        ASSERT_TRUE(fast.setUp(nearer, surface, true, size.width, size.height, 64.0f));
        std::fill(depth.begin(), depth.end(), RasterTriangle::clearDepth);
        EXPECT_FALSE(fast.drawRows(target, 0, size.height));
    }
}

// A list entry is set up anew each frame; one whose set-up fails must not count the rows of the
// triangle it held before, or the workers would keep (and write) table entries nobody made room for.
TEST_F(RasterTriangleTest, AFailedSetUpReachesNoRowsWhateverTheEntryHeldBefore) {
    const PictureSize size{64, 48};
    Triangle triangle;
    triangle.corners = {Vec(-10.0f, -10.0f, 64.0f), Vec(10.0f, -10.0f, 64.0f), Vec(0.0f, 10.0f, 64.0f)};
    triangle.surfaceId = handles[0].id;
    triangle.surfaceSlot = handles[0].slot;
    const Surface& surface = *cache->lookup(handles[0].id, handles[0].slot);
    RasterTriangle fast;
    ASSERT_TRUE(fast.setUp(triangle, surface, true, size.width, size.height, 64.0f));
    int first = 0;
    ASSERT_GT(fast.pictureRows(size.height, first), 0);
    ASSERT_GT(fast.checkpoints(size.height, 8), 0);
    triangle.corners[2] = Vec(0.0f, -10.0f, 64.0f); // three corners on a line
    ASSERT_FALSE(fast.setUp(triangle, surface, true, size.width, size.height, 64.0f));
    EXPECT_EQ(fast.pictureRows(size.height, first), 0);
    EXPECT_EQ(fast.checkpoints(size.height, 8), 0);
}

} // namespace
} // namespace quarnel
