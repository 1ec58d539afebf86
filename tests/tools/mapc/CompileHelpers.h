// Helpers of the level tool tests: compiling a description from a string or a file, the sections
// the test descriptions are made of, and the geometry questions the tests ask of the tiles.
#pragma once

#include "levelfile/LevelData.h"
#include "mapc/core/Diagnostics.h"
#include "mapc/core/Geometry.h"
#include "mapc/level/LevelCompiler.h"

#include <string>
#include <vector>

namespace quarnel::test {

struct Compiled {
    bool ok = false;
    LevelData level;
    mapc::Diagnostics diagnostics;
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const mapc::Diagnostic& d : diagnostics.entries()) {
            if (d.isError) {
                out.push_back(mapc::Diagnostics::format(d));
            }
        }
        return out;
    }
};

// Compiles text as the file "test.toml" in directory base.
inline Compiled compileText(const std::string& text, const std::string& base = "") {
    Compiled out;
    mapc::LevelCompiler compiler(out.diagnostics);
    out.ok = compiler.compileText(text, "test.toml", base, out.level);
    return out;
}

// Compiles the description file at path.
inline Compiled compileFile(const std::string& path) {
    Compiled out;
    mapc::LevelCompiler compiler(out.diagnostics);
    out.ok = compiler.compileFile(path, out.level);
    return out;
}

inline mapc::V3 positionOf(const VertexRecord& v) {
    return {v.x, v.y, v.z};
}

// Signed distance of p from the tile's plane, the normal taken from vertices 0, 2, 1 as the
// engine does: negative means behind, the side the tile is seen from.
inline double sideOf(const TileRecord& tile, const mapc::V3& p) {
    const mapc::V3 a = positionOf(tile.vertices[0]);
    const mapc::V3 n =
        mapc::normalized(mapc::cross(positionOf(tile.vertices[2]) - a, positionOf(tile.vertices[1]) - a));
    return mapc::dot(n, p - a);
}

inline mapc::V3 centreOf(const TileRecord& tile) {
    mapc::V3 sum;
    for (const VertexRecord& v : tile.vertices) {
        sum = sum + positionOf(v);
    }
    return sum * (1.0 / double(tile.vertices.size()));
}

// Texture pieces every test level needs: a 64 × 64 texture, a portal material and a wall material.
inline std::string basicTextures() {
    return R"(
[[textures]]
name = "plain"
generator = "noise"
size = [64, 64]

[[textures]]
name = "wide"
generator = "bricks"
size = [128, 32]

[[materials]]
name = "portal"
textures = ["plain"]

[[materials]]
name = "wall"
textures = ["plain"]
)";
}

// Tests of the tiler: expects the tile's texel span on the texture of its material to be
// consistent and to lie within the texture (to 1e-6).
void expectWithinTexture(const LevelData& level, const TileRecord& tile);

// The sections below each start with an empty line and end with a newline, so that they join up
// after basicTextures() and each other. `more` holds further lines of the section, one per line
// without the last newline, or nothing.

// A generated texture.
std::string textureSection(const std::string& name, const std::string& generator, const std::string& size);
// A zone walled in "wall": its name and box, the floor and ceiling lines, then `more`.
std::string zoneSection(const std::string& name, const std::string& box,
                        const std::string& heights = "ceiling = 256", const std::string& more = "");
// An opening between zones `from` and `to` at a point of the wall between them, then `more`
// (its height or bottom and top, a door, a window).
std::string openingSection(const std::string& from, const std::string& to, const std::string& at, int width,
                           const std::string& more);
// A sky box for levels with sky zones: six plain faces as wide as the engine draws them.
std::string skySection();
// The camera's zone and position, then `more`.
std::string cameraSection(const std::string& zone, const std::string& position, const std::string& more = "");

} // namespace quarnel::test
