#include "levelfile/LevelReader.h"

#include "levelfile/MapWriter.h"
#include "support/TestLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>

namespace quarnel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A level whose reals are the awkward ones: signed zero, a NaN with a payload, a subnormal and
// numbers that have no short decimal form.
LevelData awkwardLevel() {
    LevelData level = test::fullLevel();
    level.zones[0].tiles[0].vertices[0].x = -0.0;
    std::uint64_t bits = 0x7FF8000000000123ull;
    double nan = 0.0;
    std::memcpy(&nan, &bits, sizeof nan);
    level.lightZones[0].lights[0].unused1 = nan;
    level.lightZones[0].lights[0].unused2 = 4.9e-324;
    level.camera.position = {0.1, 1.0 / 3.0, -std::numeric_limits<double>::max()};
    level.animations[0].reserved = {1, -2, 3, -4, 5, -6, 2147483647};
    level.materials[1].id = -77;
    return level;
}

TEST(LevelReader, ReadsBackEveryByteTheWriterWrote) {
    for (const LevelData& level : {LevelData::minimal(), test::fullLevel(), awkwardLevel()}) {
        const Bytes bytes = MapWriter().write(level);
        LevelData read;
        std::string error;
        ASSERT_TRUE(LevelReader().read(bytes.data(), bytes.size(), read, &error)) << error;
        EXPECT_EQ(MapWriter().write(read), bytes);
    }
}

TEST(LevelReader, KeepsRealsBitForBit) {
    const Bytes bytes = MapWriter().write(awkwardLevel());
    LevelData read;
    ASSERT_TRUE(LevelReader().read(bytes.data(), bytes.size(), read, nullptr));
    EXPECT_TRUE(std::signbit(read.zones[0].tiles[0].vertices[0].x));
    std::uint64_t bits = 0;
    std::memcpy(&bits, &read.lightZones[0].lights[0].unused1, sizeof bits);
    EXPECT_EQ(bits, 0x7FF8000000000123ull);
    EXPECT_EQ(read.lightZones[0].lights[0].unused2, 4.9e-324);
    EXPECT_EQ(read.camera.position.y, 1.0 / 3.0);
    EXPECT_EQ(read.animations[0].reserved[6], 2147483647);
}

TEST(LevelReader, CountsTrailingBytes) {
    Bytes bytes = MapWriter().write(LevelData::minimal());
    bytes.insert(bytes.end(), {1, 2, 3});
    LevelData read;
    LevelReader reader;
    ASSERT_TRUE(reader.read(bytes.data(), bytes.size(), read, nullptr));
    EXPECT_EQ(reader.trailingBytes(), 3);
}

TEST(LevelReader, RefusesSpritesLargerThanTheFileWithoutOverflow) {
    for (const std::int32_t side : {2147483647, 65536, 46341}) {
        SCOPED_TRACE(side);
        LevelData level = LevelData::minimal();
        SpriteRecord huge; // no pixels follow the size
        huge.width = side;
        huge.height = side;
        level.sprites.push_back(huge);
        const Bytes bytes = MapWriter().write(level);
        LevelData read;
        std::string error;
        EXPECT_FALSE(LevelReader().read(bytes.data(), bytes.size(), read, &error));
        const std::string expected =
            "sprite of " + std::to_string(side) + "x" + std::to_string(side) + " pixels does not fit";
        EXPECT_EQ(error.substr(0, expected.size()), expected) << error;
    }
}

struct Damage {
    const char* name;
    std::size_t offset; // where four bytes are overwritten
    std::uint32_t value;
    std::size_t cutFromEnd; // when not 0: the file loses this many bytes at its end instead
    const char* expected;   // the start of the error
};

// What GoogleTest prints for a case (GetParam() in listings and failures): its name.
void PrintTo(const Damage& damage, std::ostream* os) {
    *os << damage.name;
}

class DamagedLevels : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedLevels, AreRefusedWithTheOffset) {
    Bytes bytes = MapWriter().write(LevelData::minimal());
    const Damage& damage = GetParam();
    if (damage.cutFromEnd != 0) {
        bytes.resize(bytes.size() - damage.cutFromEnd);
    } else {
        for (int i = 0; i < 4; ++i) {
            bytes[damage.offset + std::size_t(i)] = std::uint8_t(damage.value >> (24 - 8 * i));
        }
    }
    LevelData read;
    std::string error;
    EXPECT_FALSE(LevelReader().read(bytes.data(), bytes.size(), read, &error));
    EXPECT_EQ(error.substr(0, std::strlen(damage.expected)), damage.expected) << error;
}

// The minimal level: header (8), texture count (4), texture 32 × 32 from offset 12; at its end
// the camera (80 bytes), lights (4), sky (24), animations (4), particles (8) and the font
// (12 + 768 + 144 × 122 bytes).
INSTANTIATE_TEST_SUITE_P(
    LevelReader, DamagedLevels,
    ::testing::Values(Damage{"magic", 0, 7, 0, "not a level file: magic 7, version 2"},
                      Damage{"negative_textures", 8, 0xFFFFFFFFu, 0, "negative texture count -1"},
                      Damage{"huge_textures", 8, 100000u, 0, "texture count 100000 does not fit"},
                      Damage{"flat_texture", 12, 0u, 0, "texture size 0x32 is not positive (offset 12)"},
                      Damage{"cut_in_camera", 0, 0, 18428, "the file ends inside a record"}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

} // namespace
} // namespace quarnel
