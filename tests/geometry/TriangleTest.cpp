#include "geometry/Triangle.h"

#include "engine/Clock.h"
#include "engine/VirtualTimeSource.h"
#include "geometry/Vertex.h"
#include "lighting/MaterialManager.h"
#include "lighting/Texture.h"

#include <gtest/gtest.h>

#include <memory>

namespace quarnel {
namespace {

// A material manager of two drawable textures and two materials: 0 shows texture 1, 1 shows none.
class TriangleSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setSource(&clock); // the flip-book triggers never fire on a clock that stands still
        for (int key : {3, 7}) {
            auto texture = std::make_unique<Texture>();
            texture->create(64, Image::Indexed8, 32);
            texture->colorKey = key;
            manager->textures.push_back(std::move(texture));
        }
        auto showsSecond = std::make_unique<Material>();
        showsSecond->textureIndices = {1};
        manager->materials.push_back(std::move(showsSecond));
        manager->materials.push_back(std::make_unique<Material>());
    }
    void TearDown() override {
        manager.reset();
        Clock::setSource(nullptr);
    }

    VirtualTimeSource clock{5000};
    std::unique_ptr<MaterialManager> manager{MaterialManager::instance()};
};

TEST_F(TriangleSetupTest, StartsWithoutTextureOrColourKey) {
    Triangle t;
    EXPECT_EQ(t.texture, nullptr);
    EXPECT_EQ(t.colorKey, -1);
    EXPECT_EQ(t.materialIndex, 0);
    EXPECT_EQ(t.corners[2].z, 0.0f);
}

TEST_F(TriangleSetupTest, TakesTheMaterialsTextureItsColourKeyAndThePositions) {
    ASSERT_TRUE(manager->textures[1]->isDrawable());
    Triangle t;
    t.texCoords[0].u = 12.0f;
    t.surfaceId = 4;
    t.setup(0, Vertex(1, 2, 3, 0.5f, 0.5f), Vec(4, 5, 6), Vec(7, 8, 9));
    EXPECT_EQ(t.materialIndex, 0);
    EXPECT_EQ(t.texture, manager->textures[1].get());
    EXPECT_EQ(t.colorKey, 7);
    EXPECT_EQ(t.corners[0].x, 1.0f);
    EXPECT_EQ(t.corners[1].y, 5.0f);
    EXPECT_EQ(t.corners[2].z, 9.0f);
    // Texel coordinates and the surface handle belong to the tile hand-off.
    EXPECT_EQ(t.texCoords[0].u, 12.0f);
    EXPECT_EQ(t.surfaceId, 4);
}

TEST_F(TriangleSetupTest, AMaterialWithoutATextureClearsTextureAndColourKey) {
    for (int material : {1, 2, -1}) {
        SCOPED_TRACE(material);
        Triangle t;
        t.setup(0, Vec(), Vec(), Vec());
        ASSERT_NE(t.texture, nullptr);
        t.setup(material, Vec(1, 1, 1), Vec(), Vec());
        EXPECT_EQ(t.materialIndex, material);
        EXPECT_EQ(t.texture, nullptr);
        EXPECT_EQ(t.colorKey, -1);
        EXPECT_EQ(t.corners[0].x, 1.0f);
    }
}

} // namespace
} // namespace quarnel
