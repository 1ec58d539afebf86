// The light-map bake, run once after loading: every tile gets its ambient and directional level,
// and the tiles its zone's point lights reach get a light map of their texture's size, with shadows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace quarnel {

class LightPoint;
class Map;
class Tile;
class Zone;

class LightMapBaker {
public:
    // Samples per side of a tile's light grid and the bilinear cells between them.
    static constexpr int GridSide = 33;
    static constexpr int CellsPerSide = GridSide - 1;
    // Bakes at most this many tiles at once, whatever the setting asks for.
    static constexpr int MaxThreads = 256;

    // What a bake tells the host that wants to show its progress, all on the thread that called
    // calcLightMaps: begin with the number of tiles to sample, update after each tile that thread
    // finished with the tiles finished so far on all threads, finish after the last tile. Any of
    // them may be empty.
    struct Progress {
        std::function<void(std::size_t total)> begin;
        std::function<void(std::size_t done)> update;
        std::function<void()> finish;
    };

    // The whole bake, once after a successful load and before the first frame: every zone in list
    // order, each light's constant term replaced by 1 / pointWeight. Tiles are sampled on
    // threadCount() threads; the result is the same byte for byte whatever that count is.
    static void calcLightMaps(Map& map);

    // A tile's directional level: normal . lightDirection, at least 0, times directionalWeight, at
    // most directionalWeight. A normal that is not a number gives 0.
    static float computeDirectionalLevel(const Zone& zone, const Tile& tile);

    // For a tile whose lightGridUsed is set: stretches the 33 x 33 samples over a light map of the
    // size of the texture its material shows. A tile without a drawable texture gets no light map.
    static void buildLightMap(Tile& tile);
    // The same for a texture of width x height texels. Bytes that no 32-by-32 cell covers (the last
    // width mod 32 columns or height mod 32 rows) repeat the nearest covered column or row; a size
    // below 32 in either direction gives each byte the grid sample nearest to it.
    static void buildLightMap(Tile& tile, int width, int height);

    // The cap of a zone's samples: pointWeight x 255 in double, truncated, its low 8 bits (0 when
    // the product is not a number or lies outside the 32-bit range).
    static std::uint8_t maxByteFor(float pointWeight);

    // How many threads the next bake uses. 0 (the start value) means the
    // environment's QUARNEL_BAKE_THREADS when that is a positive number, else one per processor
    // the process may run on.
    static void setThreadCount(int count);
    // The count the next bake uses, from 1 to MaxThreads.
    static int threadCount();

    // Hosts: who hears of the progress of the bakes from now on; an empty Progress (the start
    // value) makes them silent.
    static void setProgress(Progress progress);

    // Most bytes all of a level's light maps may take together (512 MiB): a hostile level of many
    // tiles with large textures could otherwise ask for gigabytes. Tiles whose map does not fit,
    // in zone and tile order, are lit by their levels alone and the bake reports how many.
    static constexpr std::size_t DefaultLightMapBudget = std::size_t(512) << 20;
    // Tests and tools: the budget of the next bake; 0 restores the default.
    static void setLightMapBudget(std::size_t bytes);

    // Most work a level's bake may do, counted in the lights' sides of the tiles, light samples,
    // frustum tests of occluders and ray tests against them (the most a sample can make): about two seconds on one core, seven
    // times what the demo level needs. A hostile level of many lights and occluders could
    // otherwise take hours. Tiles past the budget, in zone and tile order, keep their levels
    // without point light and the bake reports how many.
    static constexpr std::uint64_t DefaultWorkBudget = 1'000'000'000;
    // Tests and tools: the work budget of the next bake; 0 restores the default.
    static void setWorkBudget(std::uint64_t tests);

    // What the last bake did, for tests and benchmarks.
    struct BakeReport {
        std::uint64_t work = 0;       // work charged to the budget
        std::uint64_t occluders = 0;  // occluders over all baked tile and light pairs
        std::uint64_t searched = 0;   // tiles the occluder searches looked at, budget and bake together
        std::uint64_t keptLevels = 0; // tiles past the budget, left without point light
    };
    static BakeReport lastReport();
};

} // namespace quarnel
