// The level compiler's fuzz target: bytes that start like a PNG are read as a texture from memory,
// every other input is compiled as a level description (TOML) in a folder that holds a small font
// atlas and a palette PNG. Inputs that ask for more generated pixels than a fuzz run can paint in
// a moment are only parsed; the font is the atlas unless the input names one itself.
#include "mapc/core/Diagnostics.h"
#include "mapc/level/LevelCompiler.h"
#include "mapc/pictures/PngFile.h"

#include <toml++/toml.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

using namespace quarnel;

// Generated texture and sprite pixels (all frames) above which an input is only parsed.
constexpr double MaxGeneratedPixels = 1 << 19;

std::string folder;

// The pixels the input's generators would paint; any doubt counts as too many.
double generatedPixels(const toml::table& root) {
    double total = 0.0;
    for (const char* list : {"textures", "sprites"}) {
        const toml::array* entries = root[list].as_array();
        if (entries == nullptr) {
            continue;
        }
        for (const toml::node& entry : *entries) {
            const toml::table* table = entry.as_table();
            if (table == nullptr || !table->contains("generator")) {
                continue;
            }
            const toml::array* size = (*table)["size"].as_array();
            const double frames = double((*table)["frames"].value_or(std::int64_t(1)));
            if (size == nullptr || size->size() != 2) {
                continue;
            }
            const double width = size->get(0)->value_or(1.0);
            const double height = size->get(1)->value_or(1.0);
            total += std::fabs(width) * std::fabs(height) * std::fabs(frames);
        }
    }
    return total;
}

void writeFolder() {
    char pattern[] = "/tmp/quarnel-mapc-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::abort();
    }
    folder = pattern;
    mapc::IndexedPicture atlas;
    atlas.width = 144;
    atlas.height = 122;
    atlas.used = 2;
    atlas.palette[3] = atlas.palette[4] = atlas.palette[5] = 255;
    atlas.indices.assign(std::size_t(atlas.width) * std::size_t(atlas.height), 0);
    for (std::size_t i = 0; i < atlas.indices.size(); i += 3) {
        atlas.indices[i] = 1;
    }
    mapc::IndexedPicture texture = atlas;
    texture.width = texture.height = 32;
    texture.indices.assign(32 * 32, 1);
    std::string error;
    if (!mapc::PngFile::writeIndexed(folder + "/font.png", atlas, &error) ||
        !mapc::PngFile::writeIndexed(folder + "/texture.png", texture, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    writeFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) {
        std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
        if (file != nullptr) {
            mapc::PngFile::Contents contents;
            std::string error;
            mapc::PngFile::read(file, "input.png", contents, &error, mapc::PngLimits{512, 8192, "a texture"});
            std::fclose(file);
        }
        return 0;
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    toml::table root;
    try {
        root = toml::parse(std::string_view(text), std::string_view("input.toml"));
    } catch (const toml::parse_error&) {
        // The compiler's own report of the parse error is fuzzed too.
    }
    if (generatedPixels(root) > MaxGeneratedPixels) {
        return 0;
    }
    if (!root.contains("font")) {
        text += "\n[font]\ntexture = \"font.png\"\n";
    }
    mapc::Diagnostics diagnostics;
    mapc::LevelCompiler compiler(diagnostics);
    LevelData level;
    compiler.compileText(text, "input.toml", folder, level);
    // Every message is composed, as the program prints them.
    static_cast<void>(diagnostics.format());
    return 0;
}
