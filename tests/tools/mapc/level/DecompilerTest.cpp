#include "mapc/level/Decompiler.h"
#include "mapc/core/TomlTable.h"

#include "CompileHelpers.h"
#include "levelfile/LevelReader.h"
#include "levelfile/MapWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <toml++/toml.h>

namespace quarnel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Decompiles level into a fresh directory and compiles the result again.
Bytes roundTrip(const LevelData& level, mapc::Diagnostics& diagnostics) {
    // Must outlive the compile below, which reads level.toml from this directory.
    TempDir dir;
    std::string error;
    EXPECT_TRUE(mapc::Decompiler::decompile(level, dir.path().string(), &error)) << error;
    LevelData again;
    mapc::LevelCompiler compiler(diagnostics);
    if (!compiler.compileFile(dir.file("level.toml"), again)) {
        // A failed compile yields no bytes, so the caller's comparison fails and its diagnostics
        // tell why.
        return {};
    }
    return MapWriter().write(again);
}

// Every section in use, with values that have no short decimal form or none at all.
LevelData awkwardLevel() {
    LevelData level = LevelData::minimal();
    TextureRecord keyed = TextureRecord::solid(64, 32, 10, 200, 30);
    keyed.colorKey = 3;
    for (std::size_t i = 0; i < keyed.pixels.size(); ++i) {
        // 251 is prime, so the indices run through all of 0 to 250 before they repeat; pixel 7
        // gets 259 % 251 = 8.
        keyed.pixels[i] = std::uint8_t(i * 37 % 251);
    }
    for (int c = 0; c < 256; ++c) {
        // The third channel wraps at 256: colour 37 gets 259 - 256 = 3.
        keyed.setColor(c, std::uint8_t(c), std::uint8_t(255 - c), std::uint8_t(c * 7));
    }
    level.textures.push_back(keyed);
    level.materials.push_back({-77, {1, 0, 1}});
    // Equal to 0.0 in a comparison, but its sign bit makes the bytes differ.
    level.zones[0].tiles[2].vertices[0].u = -0.0;
    level.zones[0].tiles[3].materialId = 1;
    level.zones[0].tiles[3].shiftMode = 3;
    level.zones[0].skyVisible = true;
    level.camera.position = {0.1, 64.0, 1.0 / 3.0};
    level.camera.viewDirection = {0.0, 0.4472135954999579, 0.8944271909999159};
    ZoneLightRecord lights;
    lights.zoneId = 1;
    lights.ambientWeight = 0.3;
    lights.directionalWeight = 0.1;
    lights.pointWeight = 0.6;
    LightRecord light;
    light.position = {10.0, 128.0, 20.0};
    light.castsShadows = 7;
    // A NaN with payload bits of its own; copying the bits in keeps them, and the round trip must
    // too.
    std::uint64_t bits = 0x7FF8000000000123ull;
    std::memcpy(&light.unused1, &bits, sizeof bits);
    // The smallest positive double, a subnormal.
    light.unused2 = 4.9e-324;
    light.constantAttenuation = std::numeric_limits<double>::infinity();
    light.quadraticAttenuation = 1.2345678901234567e-5;
    lights.lights.push_back(light);
    level.lightZones.push_back(lights);
    level.skyBoxMaterials = {1, 0, 1, 0, 1, 1};
    AnimationRecord door;
    door.kind = 1;
    door.reserved = {1, -2, 3, -4, 5, -6, 2147483647};
    AnimationRecord partner;
    partner.kind = 2;
    level.animations = {door, partner};
    SpriteRecord glow;
    glow.width = 3;
    glow.height = 2;
    for (int i = 0; i < 6; ++i) {
        // Four bytes for each of the 3 x 2 pixels.
        glow.pixels.insert(glow.pixels.end(), {std::uint8_t(i * 40), 255, std::uint8_t(i), 9});
    }
    SpriteRecord empty;
    level.sprites = {glow, empty};
    ParticleSystemRecord system;
    system.zone = 1;
    system.kind = 4;
    system.position = {0.0, 50.0, 100.0};
    // Sprite 0 is listed twice, so both order and repeats have to survive.
    system.spriteIndices = {0, 1, 0};
    level.particleSystems.push_back(system);
    return level;
}

TEST(Decompiler, CompilingTheDescriptionGivesTheSameBytes) {
    for (const LevelData& level : {LevelData::minimal(), awkwardLevel()}) {
        mapc::Diagnostics diagnostics;
        const Bytes again = roundTrip(level, diagnostics);
        // Stops here on errors, so that the messages are shown and not just two differing byte
        // arrays.
        ASSERT_FALSE(diagnostics.hasErrors()) << diagnostics.format();
        EXPECT_EQ(again, MapWriter().write(level));
    }
}

TEST(Decompiler, ABuiltLevelComesBackByteForByte) {
    // Rooms, an opening, generated textures and the rasterised font, read back from the file.
    const Compiled compiled = compileText(basicTextures() + R"(
[[zones]]
name = "a"
box = [0, 0, 300, 300]
ceiling = 250
material = "wall"
lighting = { ambient = 0.4, directional = 0.1, point = 0.5 }
lights = [{ position = [150, 200, 150], shadows = true, radius = 333 }]

[[zones]]
name = "b"
box = [300, 0, 600, 300]
floor = 32
ceiling = 250
material = "wide"

[[openings]]
zones = ["a", "b"]
at = [300, 150]
width = 100
height = 150

[camera]
zone = "a"
position = [100, 100]
yaw = 33.3
)");
    ASSERT_TRUE(compiled.ok) << compiled.diagnostics.format();
    const Bytes bytes = MapWriter().write(compiled.level);
    LevelData read;
    std::string error;
    ASSERT_TRUE(LevelReader().read(bytes.data(), bytes.size(), read, &error)) << error;
    mapc::Diagnostics diagnostics;
    EXPECT_EQ(roundTrip(read, diagnostics), bytes) << diagnostics.format();
}

TEST(Decompiler, WritesRealsThatReadBackExactly) {
    // A signalling NaN: all exponent bits set, the top mantissa bit clear and a payload of 1.
    std::uint64_t nanBits = 0x7FF0000000000001ull;
    double nan = 0.0;
    std::memcpy(&nan, &nanBits, sizeof nan);
    for (double value : {0.0, -0.0, 0.1, 1.0 / 3.0, 1e300, -2.5e-308, 4.9e-324, 123456789.0,
                         std::numeric_limits<double>::infinity(), nan}) {
        const std::string text = "x = " + mapc::Decompiler::real(value);
        const toml::table table = toml::parse(text);
        double back = 0.0;
        ASSERT_TRUE(mapc::TomlTable::realOf(*table.get("x"), back)) << text;
        // Compares bits because == would fail for the NaN and would accept 0.0 in place of -0.0.
        EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
    }
}

} // namespace
} // namespace quarnel::test
