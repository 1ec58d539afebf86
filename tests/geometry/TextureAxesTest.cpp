// The texture's axes on a plane from three points and their texture coordinates.
#include "geometry/TextureAxes.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

struct AxesCase {
    const char* name;
    Vec points[3];
    float u[3];
    float v[3];
    Vec alongU;
    Vec alongV;
};

const AxesCase axesCases[] = {
    // A wall in the x-y plane, u along +x and v down -y, 64 units per texture.
    {"wall", {{0, 0, 5}, {64, 0, 5}, {64, -64, 5}}, {0, 1, 1}, {0, 0, 1}, {64, 0, 0}, {0, -64, 0}},
    // A floor in x-z with u along z and v along x, texel-scaled coordinates (one texel per unit).
    {"floor in texels",
     {{10, 2, 20}, {10, 2, 52}, {42, 2, 52}},
     {3, 35, 35},
     {7, 7, 39},
     {0, 0, 1},
     {1, 0, 0}},
    // Three points on one line leave every axis open: both stay zero.
    {"collinear", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {0, 0.5f, 1}, {0, 0.5f, 1}, {0, 0, 0}, {0, 0, 0}},
};

TEST(TextureAxes, GivesThePositionChangePerUnitOfUAndOfV) {
    for (const AxesCase& c : axesCases) {
        SCOPED_TRACE(c.name);
        const TextureAxes axes = TextureAxes::fromPoints(c.points, c.u, c.v);
        EXPECT_FLOAT_EQ(axes.alongU.x, c.alongU.x);
        EXPECT_FLOAT_EQ(axes.alongU.y, c.alongU.y);
        EXPECT_FLOAT_EQ(axes.alongU.z, c.alongU.z);
        EXPECT_FLOAT_EQ(axes.alongV.x, c.alongV.x);
        EXPECT_FLOAT_EQ(axes.alongV.y, c.alongV.y);
        EXPECT_FLOAT_EQ(axes.alongV.z, c.alongV.z);
    }
}

} // namespace
} // namespace quarnel
