// The plan's lines and squares in whole pixels: every line lights one pixel per step along its
// longer axis with both ends, nothing outside the picture, and an end far outside still crosses it.
#include "raster/PlanMapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace quarnel {
namespace {

constexpr int Width = 32;
constexpr int Height = 16;
constexpr int Guard = 64; // bytes after the picture that must stay as they are
constexpr PlanMapper::Colour Ink{10, 20, 30};

class PlanMapperTest : public ::testing::Test {
protected:
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(Width * Height * 3 + Guard, 0);
    bool lit(int x, int y) const {
        const std::uint8_t* p = &buffer[static_cast<std::size_t>((y * Width + x) * 3)];
        return p[0] == Ink.b && p[1] == Ink.g && p[2] == Ink.r;
    }
    int litCount() const {
        int count = 0;
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                count += lit(x, y);
            }
        }
        return count;
    }
    bool guardIntact() const {
        return std::all_of(buffer.end() - Guard, buffer.end(), [](std::uint8_t b) { return b == 0; });
    }
};

TEST_F(PlanMapperTest, ALineInsideLightsOnePixelPerStepWithBothEnds) {
    struct Case {
        int x0, y0, x1, y1;
    };
    const Case cases[] = {{2, 3, 20, 3}, {5, 1, 5, 14}, {0, 0, 15, 15},
                          {30, 2, 3, 9}, {7, 15, 9, 0}, {4, 4, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1);
        std::fill(buffer.begin(), buffer.end(), 0);
        PlanMapper::drawLine(buffer.data(), Width, Height, {c.x0, c.y0, c.x1, c.y1, Ink});
        EXPECT_TRUE(lit(c.x0, c.y0));
        EXPECT_TRUE(lit(c.x1, c.y1));
        EXPECT_EQ(litCount(), std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0)) + 1);
        // Each step stays within half a pixel of the true line: one pixel per column (or row).
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                if (lit(x, y) && c.x0 != c.x1 && std::abs(c.x1 - c.x0) >= std::abs(c.y1 - c.y0)) {
                    const double exact = c.y0 + static_cast<double>(x - c.x0) * (c.y1 - c.y0) / (c.x1 - c.x0);
                    EXPECT_LE(std::abs(exact - y), 0.5 + 1e-9) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(PlanMapperTest, AnEndFarOutsideStillCrossesThePictureAndWritesNothingOutsideIt) {
    PlanMapper::drawLine(buffer.data(), Width, Height, {-(1 << 30), 5, 40, 5, Ink});
    PlanMapper::drawLine(buffer.data(), Width, Height, {9, 3, 9, 2000000000, Ink});
    PlanMapper::drawLine(buffer.data(), Width, Height, {9, 3, 9, -2000000000, Ink});
    for (int x = 0; x < Width; ++x) {
        EXPECT_TRUE(lit(x, 5)) << x;
    }
    for (int y = 0; y < Height; ++y) {
        EXPECT_TRUE(lit(9, y)) << y;
    }
    EXPECT_EQ(litCount(), Width + Height - 1);
    // One end inside, the other far off along a slope: the part inside is the line's own.
    std::fill(buffer.begin(), buffer.end(), 0);
    PlanMapper::drawLine(buffer.data(), Width, Height, {0, 0, 1 << 28, 1 << 28, Ink});
    for (int i = 0; i < Height; ++i) {
        EXPECT_TRUE(lit(i, i)) << i;
    }
    EXPECT_EQ(litCount(), Height);
    // Both ends far off: left out (the plan's lines always have an end near the picture).
    std::fill(buffer.begin(), buffer.end(), 0);
    PlanMapper::drawLine(buffer.data(), Width, Height, {-(1 << 30), -(1 << 30), 1 << 30, 1 << 30, Ink});
    EXPECT_TRUE(guardIntact());
}

TEST_F(PlanMapperTest, SquaresAreCutAtThePictureEdges) {
    const PlanMapper::Square squares[] = {{0, 0, 2, Ink}, {Width - 1, Height - 1, 1, Ink}, {10, 8, 0, Ink}};
    PlanMapper::draw(buffer.data(), Width, Height, {}, squares);
    EXPECT_EQ(litCount(), 9 + 4 + 1);
    EXPECT_TRUE(lit(2, 2));
    EXPECT_FALSE(lit(3, 0));
    EXPECT_TRUE(lit(Width - 2, Height - 2));
    EXPECT_TRUE(lit(10, 8));
    EXPECT_TRUE(guardIntact());
}

} // namespace
} // namespace quarnel
