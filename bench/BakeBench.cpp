// The light-map bake on a large generated level and on the demo level, at several thread counts:
// seconds per bake, samples per second, and the speed-up over one thread.
#include "base/Clock.h"
#include "base/Logging.h"
#include "engine/EngineIO.h"
#include "lighting/LightMapBaker.h"
#include "lighting/Material.h"
#include "lighting/MaterialManager.h"
#include "lighting/Texture.h"
#include "world/Map.h"
#include "world/Tile.h"
#include "world/Zone.h"

#include "support/QuadTile.h"
#include "support/TestMaterials.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quarnel {
namespace {

using test::quad;

// Random numbers of the generator, fixed so every run bakes the same level.
struct Lcg {
    unsigned state = 12345;
    float next(float range) {
        state = state * 1103515245u + 12345u;
        return static_cast<float>((state >> 8) & 0xFFFF) / 65536.0f * range;
    }
};

struct LevelShape {
    int zones;
    int side;    // floor and ceiling tiles per side of a room
    int pillars; // pillars per side: side x side pillars of four faces
    int lights;  // per zone
};

// Rooms of side x side floor and ceiling tiles of 64 units, 3 rows of wall tiles 32 high, a grid of
// pillars and randomly placed lights of which three in four cast shadows.
void buildLevel(std::vector<std::unique_ptr<Zone>>& zones, const LevelShape& shape, int firstMaterial) {
    Lcg random;
    for (int z = 0; z < shape.zones; ++z) {
        auto zone = std::make_unique<Zone>();
        zone->id = z + 1;
        zone->setLightWeights(0.4f, 0.2f, 0.4f);
        const float ox = 10000.0f * static_cast<float>(z);
        const float size = 64.0f * static_cast<float>(shape.side);
        const float height = 96.0f;
        int material = 0;
        auto add = [&](std::unique_ptr<Tile> tile) { zone->tiles.push_back(std::move(tile)); };
        for (int i = 0; i < shape.side; ++i) {
            for (int j = 0; j < shape.side; ++j) {
                const float x = ox + 64.0f * static_cast<float>(i);
                const float y = 64.0f * static_cast<float>(j);
                add(quad(Vec(x, 0, y), Vec(x, 0, y + 64), Vec(x + 64, 0, y + 64), Vec(x + 64, 0, y),
                         Vec(0, -1, 0), firstMaterial + material++ % 3));
                add(quad(Vec(x, height, y), Vec(x, height, y + 64), Vec(x + 64, height, y + 64),
                         Vec(x + 64, height, y), Vec(0, 1, 0), firstMaterial + material++ % 3));
            }
        }
        for (int i = 0; i < shape.side; ++i) {
            for (int row = 0; row < 3; ++row) {
                const float a = 64.0f * static_cast<float>(i);
                const float y0 = 32.0f * static_cast<float>(row);
                const float y1 = y0 + 32.0f;
                add(quad(Vec(ox, y0, a), Vec(ox, y1, a), Vec(ox, y1, a + 64), Vec(ox, y0, a + 64),
                         Vec(-1, 0, 0), firstMaterial));
                add(quad(Vec(ox + size, y0, a), Vec(ox + size, y1, a), Vec(ox + size, y1, a + 64),
                         Vec(ox + size, y0, a + 64), Vec(1, 0, 0), firstMaterial));
                add(quad(Vec(ox + a, y0, 0), Vec(ox + a, y1, 0), Vec(ox + a + 64, y1, 0),
                         Vec(ox + a + 64, y0, 0), Vec(0, 0, -1), firstMaterial));
                add(quad(Vec(ox + a, y0, size), Vec(ox + a, y1, size), Vec(ox + a + 64, y1, size),
                         Vec(ox + a + 64, y0, size), Vec(0, 0, 1), firstMaterial));
            }
        }
        const float spacing = size / static_cast<float>(shape.pillars + 1);
        for (int i = 1; i <= shape.pillars; ++i) {
            for (int j = 1; j <= shape.pillars; ++j) {
                const float px = ox + spacing * static_cast<float>(i) - 10.0f;
                const float pz = spacing * static_cast<float>(j) - 10.0f;
                const float s = 20.0f;
                add(quad(Vec(px, 0, pz), Vec(px, height, pz), Vec(px, height, pz + s), Vec(px, 0, pz + s),
                         Vec(1, 0, 0), firstMaterial + 1));
                add(quad(Vec(px + s, 0, pz), Vec(px + s, height, pz), Vec(px + s, height, pz + s),
                         Vec(px + s, 0, pz + s), Vec(-1, 0, 0), firstMaterial + 1));
                add(quad(Vec(px, 0, pz), Vec(px, height, pz), Vec(px + s, height, pz), Vec(px + s, 0, pz),
                         Vec(0, 0, 1), firstMaterial + 1));
                add(quad(Vec(px, 0, pz + s), Vec(px, height, pz + s), Vec(px + s, height, pz + s),
                         Vec(px + s, 0, pz + s), Vec(0, 0, -1), firstMaterial + 1));
            }
        }
        for (int l = 0; l < shape.lights; ++l) {
            const Vec position(ox + 5.0f + random.next(size - 10.0f), 10.0f + random.next(80.0f),
                               5.0f + random.next(size - 10.0f));
            zone->addLight(position, l % 4 != 3, 1.0f, 0.01f, 0.0005f);
        }
        zones.push_back(std::move(zone));
    }
}

// Textures of 64 x 64, 128 x 128 and 32 x 32 for materials 0, 1 and 2.
void addMaterials(MaterialManager& materials) {
    const int sizes[] = {64, 128, 32};
    for (const int size : sizes) {
        test::addMaterial(materials, size, size);
    }
}

// Light samples a bake computes at most: 33 x 33 per tile and light of its zone.
double nominalSamples(const std::vector<std::unique_ptr<Zone>>& zones) {
    double samples = 0.0;
    for (const auto& zone : zones) {
        samples +=
            static_cast<double>(zone->tiles.size()) * static_cast<double>(zone->lights.size()) * 1089.0;
    }
    return samples;
}

std::map<std::string, double> oneThreadSeconds; // per level, from its one-thread run

double tileCount(const std::vector<std::unique_ptr<Zone>>& zones) {
    double tiles = 0.0;
    for (const auto& zone : zones) {
        tiles += static_cast<double>(zone->tiles.size());
    }
    return tiles;
}

// One benchmark run: bakes the map again and again with range(0) threads. The bake's own time is
// taken through the clock seam, so the speed-up compares like with like.
void runBake(benchmark::State& state, std::vector<std::unique_ptr<Zone>>* zones, const std::string& level) {
    Map* map = Map::instance();
    std::swap(map->zones, *zones); // the map holds this level for the run
    const int threads = static_cast<int>(state.range(0));
    LightMapBaker::setThreadCount(threads);
    double total = 0.0;
    for (auto _ : state) {
        const std::uint64_t start = Clock::counter();
        LightMapBaker::calcLightMaps(*map);
        const std::uint64_t end = Clock::counter();
        total += static_cast<double>(end - start) / static_cast<double>(Clock::frequency());
        benchmark::ClobberMemory();
    }
    LightMapBaker::setThreadCount(0);
    std::swap(map->zones, *zones);
    const double perBake = total / static_cast<double>(state.iterations());
    if (threads == 1) {
        oneThreadSeconds[level] = perBake;
    }
    const auto one = oneThreadSeconds.find(level);
    state.counters["threads"] = threads;
    state.counters["tiles"] = tileCount(*zones);
    state.counters["seconds"] = perBake;
    state.counters["samples/s"] = nominalSamples(*zones) / perBake;
    if (one != oneThreadSeconds.end()) {
        state.counters["speedup"] = one->second / perBake;
    }
}

void registerBake(const std::string& name, std::vector<std::unique_ptr<Zone>>* zones, int iterations) {
    auto* bench = benchmark::RegisterBenchmark(name.c_str(), runBake, zones, name);
    const int hardware = LightMapBaker::threadCount();
    for (const int threads : {1, 2, 4, 8}) {
        if (threads < hardware) {
            bench->Arg(threads);
        }
    }
    bench->Arg(hardware)->Iterations(iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
}

} // namespace
} // namespace quarnel

// The demo level is read from QUARNEL_BAKE_LEVEL when set, else from the build's Map.dat.
int main(int argc, char** argv) {
    using namespace quarnel;
    benchmark::Initialize(&argc, argv);
    Logging::instance()->setInfoEnabled(false);

    // The demo level, loaded as the engine loads it; its zones are kept aside between runs.
    static std::vector<std::unique_ptr<Zone>> demo;
    const char* path = std::getenv("QUARNEL_BAKE_LEVEL");
    const std::string demoPath = path != nullptr ? path : QUARNEL_BAKE_DEMO_MAP;
    EngineIO* io = EngineIO::instance();
    if (io != nullptr && io->load(demoPath.c_str())) {
        std::swap(Map::instance()->zones, demo);
        registerBake("bake/demo", &demo, 5);
    } else {
        std::fprintf(stderr, "demo level %s not loadable: only the generated level is baked\n",
                     demoPath.c_str());
    }

    // The generated level: two rooms of 260 tiles and 24 lights each, on materials after the demo's.
    static std::vector<std::unique_ptr<Zone>> generated;
    MaterialManager* materials = MaterialManager::instance();
    const int firstMaterial = static_cast<int>(materials->materials.size());
    addMaterials(*materials);
    buildLevel(generated, LevelShape{2, 8, 3, 24}, firstMaterial);
    registerBake("bake/generated", &generated, 2);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
