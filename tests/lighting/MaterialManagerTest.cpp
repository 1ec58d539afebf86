/*
 * Builds small level sections in memory, feeds them to the one MaterialManager and checks what it
 * keeps, what it logs and where it stops reading. The fixture puts a settable clock under the
 * manager and captures its log, so flip book steps and error lines are repeatable. Textures are
 * read before the materials that refer to them by index, and lookups go from a material's place in
 * the list through its current frame to a texture. Damaged counts, widths and cut records must
 * still leave a usable manager.
 */
#include "lighting/MaterialManager.h"

#include "base/Clock.h"
#include "base/VirtualTimeSource.h"
#include "io/DataInputStream.h"
#include "support/LevelBytes.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quarnel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::LevelBytes;

// Members are destroyed in reverse order, so the manager goes before the log and the clock. Each
// test gets a new fixture object and thus a new manager, with nothing loaded by a previous test.
class MaterialManagerTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setSource(&clock); }
    // Runs before the members are destroyed, so Clock lets go of the test's time source while it
    // still exists.
    void TearDown() override { Clock::setSource(nullptr); }

    void load(const LevelBytes& level) {
        DataInputStream in(level.bytes.data(), level.size());
        manager->load(in);
        // Remembered because the stream ends with this function; tests compare it with the
        // section's size to see how much was consumed.
        position = in.position();
    }

    VirtualTimeSource clock{1000};
    test::LogCapture log;
    std::unique_ptr<MaterialManager> manager{MaterialManager::instance()}; // the test owns it
    std::int64_t position = 0;
};

TEST_F(MaterialManagerTest, IsOneInstanceUntilDestroyed) {
    EXPECT_EQ(MaterialManager::instance(), manager.get());
    manager.reset();
    EXPECT_FALSE(MaterialManager::exists());
    // The pointer must be empty here: were the old manager still held, instance() would return
    // that same object and reset would delete it while keeping its address.
    manager.reset(MaterialManager::instance());
    EXPECT_TRUE(manager->textures.empty());
}

TEST_F(MaterialManagerTest, LoadsTexturesThenMaterialsInFileOrder) {
    LevelBytes level;
    level.i32(2).texture(32, 2, 5, Bytes(64, 1)).texture(64, 1, -1, Bytes(64, 2));
    // The trailing 99 belongs to no material. It stands for following data that load must leave
    // unread, hence the size less 4 below.
    level.i32(2).material(10, {1}).material(11, {0, 1}).i32(99);
    load(level);
    EXPECT_TRUE(log.lines().empty());
    ASSERT_EQ(manager->textures.size(), 2u);
    ASSERT_EQ(manager->materials.size(), 2u);
    EXPECT_EQ(manager->textures[0]->getColorKey(), 5);
    EXPECT_EQ(manager->textures[1]->getWidth(), 64);
    EXPECT_EQ(manager->materials[1]->id, 11);
    EXPECT_EQ(position, static_cast<std::int64_t>(level.size()) - 4); // the next section starts here

    // The argument is the place in the material list, not the id 10 or 11: material 0 names
    // texture 1, and material 1 starts with its first frame, texture 0.
    EXPECT_EQ(manager->getTexture(0), manager->textures[1].get());
    EXPECT_EQ(manager->getTexture(1), manager->textures[0].get());
}

TEST_F(MaterialManagerTest, FlipBooksMoveWhenAdvancedAsShownNeverWhenLookedUp) {
    LevelBytes level;
    level.i32(2).texture(32, 1, -1, Bytes(32, 1)).texture(32, 1, -1, Bytes(32, 2));
    level.i32(3).material(10, {0, 1}).material(11, {0, 1}).material(12, {1, 0});
    load(level);
    const MaterialManager& lookup = *manager;
    const Texture* first = manager->textures[0].get();
    const Texture* second = manager->textures[1].get();
    // Moves the time from 1000 to 1101 ms.
    clock.advanceMs(101);
    for (int i = 0; i < 3; ++i) { // a trigger period past: lookups alone still show the first frames
        EXPECT_EQ(lookup.getTexture(0), first);
        EXPECT_EQ(lookup.getTexture(2), second);
    }
    const std::uint8_t shown[] = {1, 0, 1, 1}; // material 1 not shown; the entry past the end ignored
    manager->advanceFlipBooks(shown);
    // Material 0 went from texture 0 to 1 and material 2 from 1 to 0, while the unshown material 1
    // kept its first frame although the same time had passed.
    EXPECT_EQ(lookup.getTexture(0), second);
    EXPECT_EQ(lookup.getTexture(1), first);
    EXPECT_EQ(lookup.getTexture(2), first);
    // The span covers material 0 alone. It has two frames, so a second step would bring it back to
    // the first texture and show up in the next check.
    manager->advanceFlipBooks(std::span<const std::uint8_t>(shown, 1)); // same tick: no further step
    EXPECT_EQ(lookup.getTexture(0), second);
}

TEST_F(MaterialManagerTest, GetTextureIsNullWhereThereIsNothingToDraw) {
    LevelBytes level;
    level.i32(3).texture(32, 1, -1, Bytes(32, 0)).texture(100, 1, -1, Bytes(100, 0));
    level.texture(64, 1, -1, Bytes(64, 0));
    level.i32(3).material(1, {0}).material(2, {}).material(3, {1});
    load(level);
    EXPECT_NE(manager->getTexture(0), nullptr);
    for (int material : {-1, 3, 1000, 1, 2}) { // unknown, unknown, unknown, no texture, width 100
        EXPECT_EQ(manager->getTexture(material), nullptr) << material;
    }
    // Material 0 still holds index 0, which now lies past the end of the empty texture list, so
    // the lookup has to give null.
    manager->clearTextures(); // the material outlives its texture
    EXPECT_TRUE(manager->textures.empty());
    EXPECT_EQ(manager->materials.size(), 3u);
    EXPECT_EQ(manager->getTexture(0), nullptr);
}

TEST_F(MaterialManagerTest, BadSectionDataIsLoggedAndMended) {
    const std::string prefix = "ERROR: MaterialManager::load: ";
    // One damaged section with the exact error lines, in order, and the number of records that
    // must remain.
    struct Case {
        const char* name;
        LevelBytes level;
        std::vector<std::string> errors;
        std::size_t textures;
        std::size_t materials;
    };
    // The offsets follow from the record sizes: a 32 x 1 texture takes 812 bytes, 780 of them
    // besides its texels, and a material takes 8 plus 4 per texture index. With 816 bytes left
    // after the count, two textures would need at least 1560, so one is read. The bad width is
    // reported at 4 + 812 = 816, where texture 1 begins, and that texture still counts as loaded.
    Case cases[] = {
        {"negative texture count",
         LevelBytes().i32(-1).i32(1).material(1, {}),
         {prefix + "texture count -1 is negative; none read (offset 4)",
          "ERROR: Material::load: material 1 has no texture; its tiles are not drawn (offset 16)"},
         0,
         1},
        {"texture count beyond the file",
         LevelBytes().i32(1000000).texture(32, 1, 0, Bytes(32, 0)).i32(0),
         {prefix + "texture count 1000000 exceeds the 1 records the remaining 816 bytes can hold; reading 1 "
                   "(offset 4)"},
         1,
         0},
        {"texture count of a cut file",
         LevelBytes().i32(3).texture(32, 1, 0, Bytes(32, 0)),
         {prefix +
              "texture count 3 exceeds the 1 records the remaining 812 bytes can hold; reading 1 (offset 4)",
          prefix.substr(0, 7) + "MaterialManager::load - std::ios_base::failure Exception"},
         1,
         0},
        {"negative material count",
         LevelBytes().i32(0).i32(-5),
         {prefix + "material count -5 is negative; none read (offset 8)"},
         0,
         0},
        {"material count beyond the file",
         LevelBytes().i32(1).texture(32, 1, 0, Bytes(32, 0)).i32(0x7FFFFFFF).material(1, {0}),
         {prefix +
          "material count 2147483647 exceeds the 1 records the remaining 12 bytes can hold; reading 1 "
          "(offset 820)"},
         1,
         1},
        {"width the mappers cannot address",
         LevelBytes().i32(2).texture(32, 1, 0, Bytes(32, 0)).texture(1024, 1, 0, Bytes(1024, 0)).i32(0),
         {prefix + "texture 1 has width 1024, not 32, 64, 128, 256 or 512; it is never drawn (offset 816)"},
         2,
         0},
    };
    for (Case& c : cases) {
        // All cases share one manager and one log, so both are emptied first and the counts below
        // belong to this case alone.
        log.clear();
        manager->clearTextures();
        manager->materials.clear();
        load(c.level);
        EXPECT_EQ(log.errors(), c.errors) << c.name;
        EXPECT_EQ(manager->textures.size(), c.textures) << c.name;
        EXPECT_EQ(manager->materials.size(), c.materials) << c.name;
        // Holds for the cut file too: its one texture uses up the data before the material count
        // fails to read.
        EXPECT_EQ(position, static_cast<std::int64_t>(c.level.size())) << c.name;
    }
}

TEST_F(MaterialManagerTest, FileEndingInsideATextureKeepsItAndGoesOn) {
    Bytes texels(80);
    // Distinct values from 1 to 80 let the final comparison show which bytes were kept, not just
    // how many.
    for (std::size_t i = 0; i < texels.size(); ++i) {
        texels[i] = static_cast<std::uint8_t>(i + 1);
    }
    LevelBytes level;
    // The first texture takes 780 + 64 bytes after the 4-byte count, so the second starts at 848
    // and its size ends at 856, the offset logged. Its 80 texels make two rows of 32 with 16 left
    // over.
    level.i32(2).texture(32, 2, 0, Bytes(64, 7)).texture(32, 32, 0, texels);
    load(level);
    EXPECT_EQ(
        log.errors(),
        (std::vector<std::string>{
            "ERROR: Texture::load: texture size 32 x 32 needs 1024 texel bytes but only 80 remain; keeping "
            "the 2 whole rows present (offset 856)",
            "ERROR: Texture::load - std::ios_base::failure Exception",
            // the manager went on: its material count is the next read, and the file has ended
            "ERROR: MaterialManager::load - std::ios_base::failure Exception"}));
    ASSERT_EQ(manager->textures.size(), 2u);
    const Texture& cut = *manager->textures[1];
    EXPECT_EQ(cut.getHeight(), 2);
    // The 16 bytes of the unfinished third row are dropped, so the pixels match the reduced
    // height: 2 x 32 = 64.
    EXPECT_EQ(cut.pixels, Bytes(texels.begin(), texels.begin() + 64));
    EXPECT_TRUE(manager->materials.empty());
}

} // namespace
} // namespace quarnel
