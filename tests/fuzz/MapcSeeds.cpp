// Writes the level compiler fuzzer's seeds: every description of levels/ as it is, each again with
// its large textures cut to 32 x 32 (so that the fuzzer compiles it in a moment), a room painted
// by each texture generator, and PNGs of every kind the compiler reads.
#include "mapc/pictures/PngFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path out = argv[1];
    fs::create_directories(out);
    int n = 0;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string name = fs::path(argv[i]).stem().string();
        std::ofstream(out / (name + ".toml"), std::ios::binary) << text;
        static const std::regex large(R"(\nsize = \[(64|128|256|512), [0-9]+\])");
        std::ofstream(out / (name + "-small.toml"), std::ios::binary) << std::regex_replace(text, large, "\nsize = [32, 32]");
        ++n;
    }
    // A small room whose floor is painted by each texture generator in turn, once with its
    // defaults and once with odd values (a picture one row high, three frames, the largest seed).
    const char* generators[] = {"bricks", "flagstones", "tiles", "marble", "planks", "metal",
                                "water",  "lava",       "grass", "noise",  "solid",  "fire",
                                "sky",    "door",       "grille", "window", "banner"};
    for (const char* generator : generators) {
        for (bool odd : {false, true}) {
            std::ostringstream text;
            text << "[[textures]]\nname = \"floor\"\ngenerator = \"" << generator << "\"\n"
                 << (odd ? "size = [32, 1]\nframes = 3\nseed = 4294967295\n" : "size = [32, 32]\n")
                 << "\n[[zones]]\nname = \"room\"\nbox = [-64, -64, 64, 64]\nceiling = 96\n"
                 << "material = \"floor\"\n\n[camera]\nzone = \"room\"\nposition = [0, 0]\neye_height = 48\n";
            std::ofstream(out / (std::string("gen-") + generator + (odd ? "-odd" : "") + ".toml"), std::ios::binary)
                << text.str();
        }
    }
    quarnel::mapc::IndexedPicture indexed;
    indexed.width = 32;
    indexed.height = 33;
    indexed.used = 256;
    for (int i = 0; i < 768; ++i) {
        indexed.palette[std::size_t(i)] = std::uint8_t(i * 7);
    }
    indexed.alpha[5] = 0;
    for (int i = 0; i < 32 * 33; ++i) {
        indexed.indices.push_back(std::uint8_t(i % 251));
    }
    quarnel::mapc::Picture rgba(9, 5);
    for (std::size_t i = 0; i < rgba.rgba.size(); ++i) {
        rgba.rgba[i] = std::uint8_t(i * 31);
    }
    std::string error;
    const bool ok = quarnel::mapc::PngFile::writeIndexed((out / "indexed.png").string(), indexed, &error) &&
                    quarnel::mapc::PngFile::writeRgba((out / "rgba.png").string(), rgba, &error);
    return ok && n > 0 ? 0 : 1;
}
