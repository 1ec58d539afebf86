// Writes the crafted levels of unbounded work at their full sizes, for measuring start-up, frame
// time and memory by hand: hostile_levels OUTPUT_DIRECTORY. Nothing it writes is kept.
#include "levelfile/MapWriter.h"
#include "support/HostileLevels.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// Builds the whole table of named levels in memory, then turns them into bytes one at a time and
// writes each as its name plus .dat in the given directory. The first file that fails ends the run
// with 1, leaving the earlier ones in place; a wrong argument count gives 2.
int main(int argc, char** argv) {
    using namespace quarnel;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::filesystem::path directory(argv[1]);
    std::error_code error;
    // The error code overload keeps a failure from throwing; error is not read, as a missing
    // directory shows up when the first file fails to open.
    std::filesystem::create_directories(directory, error);
    // Names must differ, since a repeated one would overwrite the earlier file.
    const std::vector<std::pair<std::string, LevelData>> levels = {
        {"bake-flood", test::bakeFlood(100, 500)},
        {"bake-flood-large", test::bakeFlood(1400, 11000)},
        {"bake-crowd-large", test::bakeCrowd(1400, 5000)},
        {"bake-skips", test::bakeSkips(60000, 16, 1, true)},
        {"bake-front", test::bakeSkips(0, 60000, 60000, false)},
        {"portal-fan", test::portalFan(6, 17, 0)},
        {"portal-fan-empty-zones", test::portalFan(6, 17, 2000)},
        {"particle-wall", test::particleWall(1000)},
        {"overlapping-tiles", test::overlappingTiles(1000)},
        {"large-surfaces", test::largeSurfaces(3000, 512, 1600)},
    };
    for (const auto& [name, level] : levels) {
        const std::vector<std::uint8_t> bytes = MapWriter().write(level);
        const std::filesystem::path path = directory / (name + ".dat");
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Also covers a failed open, because writing to an unopened stream leaves it failed.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
    }
    return 0;
}
