/*
 * Writes the pieces of TOML that tests join into a level description for compileText, and checks
 * the texture mapping of compiled tiles. The section builders only paste text together, so a
 * mistake in an argument shows up when the description is compiled.
 */
#include "CompileHelpers.h"

#include "mapc/level/LevelGeometry.h"

#include <gtest/gtest.h>

namespace quarnel::test {
namespace {

std::string quoted(const std::string& text) {
    // Adds no escapes, so the text must hold no quotes or backslashes.
    return "\"" + text + "\"";
}

std::string lines(const std::string& more) {
    return more.empty() ? std::string() : more + "\n";
}

} // namespace

void expectWithinTexture(const LevelData& level, const TileRecord& tile) {
    const TextureRecord& texture =
        level.textures[std::size_t(level.materials[std::size_t(tile.materialId)].textureIndices[0])];
    const mapc::LevelGeometry::TexelSpan span =
        mapc::LevelGeometry::texelSpan(tile, texture.width, texture.height);
    // EXPECT rather than ASSERT, so one run reports every bound that is passed.
    EXPECT_TRUE(span.consistent);
    EXPECT_GE(span.minS, -1e-6);
    EXPECT_LE(span.maxS, texture.width + 1e-6);
    EXPECT_GE(span.minT, -1e-6);
    EXPECT_LE(span.maxT, texture.height + 1e-6);
}

std::string textureSection(const std::string& name, const std::string& generator, const std::string& size) {
    return "\n[[textures]]\nname = " + quoted(name) + "\ngenerator = " + quoted(generator) +
           "\nsize = " + size + "\n";
}

std::string zoneSection(const std::string& name, const std::string& box, const std::string& heights,
                        const std::string& more) {
    // box and heights are pasted as TOML, unquoted.
    return "\n[[zones]]\nname = " + quoted(name) + "\nbox = " + box + "\n" + heights +
           "\nmaterial = \"wall\"\n" + lines(more);
}

std::string openingSection(const std::string& from, const std::string& to, const std::string& at, int width,
                           const std::string& more) {
    return "\n[[openings]]\nzones = [" + quoted(from) + ", " + quoted(to) + "]\nat = " + at +
           "\nwidth = " + std::to_string(width) + "\n" + lines(more);
}

std::string skySection() {
    // Both [sky] here and [camera] below are single tables, which TOML lets a description define
    // only once.
    return "\n[[textures]]\nname = \"skyfaces\"\ngenerator = \"solid\"\nsize = [512, 512]\nframes = 6\n"
           "\n[sky]\ntexture = \"skyfaces\"\n";
}

std::string cameraSection(const std::string& zone, const std::string& position, const std::string& more) {
    return "\n[camera]\nzone = " + quoted(zone) + "\nposition = " + position + "\n" + lines(more);
}

} // namespace quarnel::test
