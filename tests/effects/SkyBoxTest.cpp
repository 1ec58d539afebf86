/*
 * Checks the sky cube's geometry and the loading of its six face materials from a level stream.
 * The box and the material list are singletons: the fixture fills the list first, because load
 * checks each material number against its size, and deletes both after each test so that the next
 * starts afresh. Faces begin on material 0, and load replaces that number face by face, so a
 * failed or refused entry leaves 0 in place.
 */
#include "effects/SkyBox.h"

#include "base/Clock.h"
#include "base/VirtualTimeSource.h"
#include "lighting/MaterialManager.h"
#include "support/LevelBytes.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarnel {
namespace {

using test::LevelBytes;
using test::LogCapture;

class SkyBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setSource(&clock);
        materials = MaterialManager::instance();
        // Six entries make 0 to 5 the valid material numbers; the rejected 6 below is the first
        // one past the end.
        for (int i = 0; i < 6; ++i) {
            materials->materials.push_back(std::make_unique<Material>());
        }
        sky = SkyBox::instance();
    }
    void TearDown() override {
        delete sky;
        delete materials;
        Clock::setSource(nullptr);
    }

    std::vector<std::int32_t> materialIds() const {
        std::vector<std::int32_t> ids;
        for (const auto& face : sky->faces) {
            ids.push_back(face->materialId);
        }
        return ids;
    }

    VirtualTimeSource clock{1000};
    MaterialManager* materials = nullptr;
    SkyBox* sky = nullptr;
};

TEST_F(SkyBoxTest, BuildsSixOutwardFacesAroundTheEye) {
    struct Face {
        Vec corners[4];
        Vec normal;
        TileKind kind;
    };
    // Half the cube's edge: the eye sits at the origin, 256 units from each face.
    const float s = 256.0f;
    const Face expected[6] = {
        {{Vec(-s, s, -s), Vec(-s, s, s), Vec(-s, -s, s), Vec(-s, -s, -s)}, Vec(-1, 0, 0), TileKind::Wall},
        {{Vec(-s, s, s), Vec(s, s, s), Vec(s, -s, s), Vec(-s, -s, s)}, Vec(0, 0, 1), TileKind::Wall},
        {{Vec(-s, -s, s), Vec(s, -s, s), Vec(s, -s, -s), Vec(-s, -s, -s)}, Vec(0, -1, 0), TileKind::Floor},
        {{Vec(-s, s, -s), Vec(s, s, -s), Vec(s, s, s), Vec(-s, s, s)}, Vec(0, 1, 0), TileKind::Floor},
        {{Vec(s, s, s), Vec(s, s, -s), Vec(s, -s, -s), Vec(s, -s, s)}, Vec(1, 0, 0), TileKind::Wall},
        {{Vec(s, s, -s), Vec(-s, s, -s), Vec(-s, -s, -s), Vec(s, -s, -s)}, Vec(0, 0, -1), TileKind::Wall},
    };
    // The fifth entry repeats the first, as a tile stores its first corner again to close the
    // outline.
    const float uv[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE(testing::Message() << "face " << f);
        const Tile& tile = *sky->faces[f];
        EXPECT_EQ(tile.kind, expected[f].kind);
        EXPECT_EQ(tile.zoneId, 0);
        EXPECT_EQ(tile.targetZone, 0);
        EXPECT_EQ(tile.materialId, 0);
        EXPECT_EQ(tile.vertexCount, 4);
        EXPECT_NEAR(tile.normal.x, expected[f].normal.x, 1e-6);
        EXPECT_NEAR(tile.normal.y, expected[f].normal.y, 1e-6);
        EXPECT_NEAR(tile.normal.z, expected[f].normal.z, 1e-6);
        // The plane holds normal * point + d = 0: for the face at x = -256 the product is 256, so
        // d is -256. At the origin the sum is therefore negative, which puts the eye behind each
        // face.
        EXPECT_NEAR(tile.d, -256.0f, 1e-3);
        EXPECT_EQ(tile.classify(Vec(0, 0, 0)), PlaneSide::Behind);
        for (int i = 0; i < 5; ++i) {
            const Vec& corner = expected[f].corners[i % 4];
            // The stored vertices hold the cube, so each frame's resetWork starts from it.
            const Vertex& v = tile.vertices[i];
            EXPECT_EQ(v.x, corner.x) << i;
            EXPECT_EQ(v.y, corner.y) << i;
            EXPECT_EQ(v.z, corner.z) << i;
            EXPECT_EQ(v.u, uv[i][0]) << i;
            EXPECT_EQ(v.v, uv[i][1]) << i;
            EXPECT_EQ(tile.workVertices[i].x, corner.x) << i;
        }
    }
    EXPECT_EQ(SkyBox::instance(), sky);
}

TEST_F(SkyBoxTest, LoadsOneMaterialPerFaceInFaceOrder) {
    LogCapture log;
    // The 99 stands after the section and must stay unread: six numbers of 4 bytes end at position
    // 24.
    const LevelBytes bytes = LevelBytes().ints({4, 4, 4, 4, 5, 4, 99});
    auto in = bytes.stream();
    sky->load(*in);
    EXPECT_EQ(materialIds(), (std::vector<std::int32_t>{4, 4, 4, 4, 5, 4}));
    EXPECT_EQ(in->position(), 24);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SkyBoxTest, ATruncatedSectionLeavesTheRestOnMaterialZero) {
    LogCapture log;
    // The third read runs out of data. The failure is logged once, and the two faces already read
    // keep their materials.
    const LevelBytes bytes = LevelBytes().ints({3, 2});
    auto in = bytes.stream();
    sky->load(*in);
    EXPECT_EQ(materialIds(), (std::vector<std::int32_t>{3, 2, 0, 0, 0, 0}));
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"ERROR: SkyBox::load - std::ios_base::failure Exception"}));
}

TEST_F(SkyBoxTest, MaterialsOutsideTheListLeaveTheFaceOnMaterialZero) {
    LogCapture log;
    // A refused number still uses up its 4 bytes, so the faces after it get their own entries. The
    // logged offset lies just after the number: face 1 ends at 2 * 4 = 8, face 3 at 4 * 4 = 16.
    const LevelBytes bytes = LevelBytes().ints({1, 6, 2, -1, 5, 3});
    auto in = bytes.stream();
    sky->load(*in);
    EXPECT_EQ(materialIds(), (std::vector<std::int32_t>{1, 0, 2, 0, 5, 3}));
    EXPECT_EQ(
        log.lines(),
        (std::vector<std::string>{
            "ERROR: SkyBox::load: face 1 names material 6 of 6; the face keeps material 0 (offset 8)",
            "ERROR: SkyBox::load: face 3 names material -1 of 6; the face keeps material 0 (offset 16)"}));
}

} // namespace
} // namespace quarnel
