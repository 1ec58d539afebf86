// Whole frames: the demo level (or the level named by QUARNEL_BENCH_LEVEL) from a camera turning on
// the spot and from its start standing still, and the two-plane scene (two full-screen textured walls, the
// far one drawn first, so every fragment passes the depth test). Each reports the heap allocations made per
// frame.
#include "base/Clock.h"
#include "base/Logging.h"
#include "base/VirtualTimeSource.h"
#include "engine/Camera.h"
#include "engine/Canvas3D.h"
#include "engine/Engine.h"
#include "levelfile/LevelData.h"
#include "levelfile/MapWriter.h"
#include "raster/Renderer.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace quarnel;

const char* levelPath() {
    const char* chosen = std::getenv("QUARNEL_BENCH_LEVEL");
    return chosen != nullptr ? chosen : QUARNEL_BENCH_DEMO_MAP;
}

// Two walls facing the camera at z = 1600 (near) and z = 2000 (far), each a grid of 256 x 256 tiles
// (one texel per unit) wide enough to fill the picture, about 115 of them in view; the far wall's tiles come
// first in the zone, so they are drawn first. One 256 x 256 texture of noise, ambient light only (no light
// maps).
std::string twoPlaneLevel() {
    LevelData level = LevelData::minimal();
    TextureRecord texture;
    texture.width = 256;
    texture.height = 256;
    std::uint32_t state = 12345;
    for (int i = 0; i < 256; ++i) {
        texture.setColor(i, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                         static_cast<std::uint8_t>(i * 7));
    }
    texture.pixels.resize(256 * 256);
    for (std::uint8_t& texel : texture.pixels) {
        state = state * 1664525u + 1013904223u;
        texel = static_cast<std::uint8_t>(state >> 24);
    }
    level.textures = {texture};
    level.materials = {{0, {0}}};
    ZoneRecord zone;
    zone.id = 1;
    for (double z : {2000.0, 1600.0}) {
        for (int gy = -4; gy < 4; ++gy) {
            for (int gx = -6; gx < 6; ++gx) {
                const double x0 = 256.0 * gx, x1 = x0 + 256.0, y0 = 256.0 * gy, y1 = y0 + 256.0;
                TileRecord tile;
                tile.kind = 2;
                tile.zoneId = 1;
                tile.vertices = {{x0, y0, z, 0.0, 0.0},
                                 {x0, y1, z, 1.0, 0.0},
                                 {x1, y1, z, 1.0, 1.0},
                                 {x1, y0, z, 0.0, 1.0}};
                zone.tiles.push_back(tile);
            }
        }
    }
    level.zones = {zone};
    level.camera.position = {0.0, 0.0, 0.0};
    level.camera.eyeHeight = 0;
    level.lightZones = {ZoneLightRecord{1, 1.0, 0.0, 0.0, {}}};
    const std::string path = (std::filesystem::temp_directory_path() / "quarnel-two-planes.dat").string();
    MapWriter().writeFile(level, path, nullptr);
    return path;
}

// Frames of a level with range(0) rendering threads (0: one per core), by the reference rasterizer
// when range(1) is 1; `turning` turns the camera so that every frame sees a little more.
void frames(benchmark::State& state, const std::string& path, bool turning) {
    VirtualTimeSource time(1000);
    Clock::setSource(&time);
    Logging::instance()->setInfoEnabled(false);
    std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
    if (!canvas->loadLevel(path.c_str())) {
        state.SkipWithError("level not loadable; set QUARNEL_BENCH_LEVEL");
        Clock::setSource(nullptr);
        return;
    }
    canvas->getEngine()->getRenderer()->setThreadCount(static_cast<int>(state.range(0)));
    canvas->getEngine()->getRenderer()->setReferenceRaster(state.range(1) != 0);
    canvas->resize(640, 400);
    if (turning) {
        canvas->getEngine()->getCamera()->turnState = Camera::TurnRight;
    }
    // The first frames make the surfaces; they are not counted.
    for (int i = 0; i < 3; ++i) {
        time.advanceMs(10);
        canvas->renderFrame();
    }
    std::int64_t tiles = 0;
    const std::int64_t allocationsBefore = test::allocationCount();
    for (auto _ : state) {
        time.advanceMs(10);
        canvas->renderFrame();
        tiles += static_cast<std::int64_t>(canvas->getEngine()->getVisibleTiles().size());
        benchmark::DoNotOptimize(canvas->getPixels()[0]);
    }
    state.counters["allocsPerFrame"] = benchmark::Counter(
        static_cast<double>(test::allocationCount() - allocationsBefore), benchmark::Counter::kAvgIterations);
    state.counters["tilesPerFrame"] =
        benchmark::Counter(static_cast<double>(tiles), benchmark::Counter::kAvgIterations);
    state.counters["nsPerPixel"] = benchmark::Counter(
        640.0 * 400.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    canvas.reset();
    Clock::setSource(nullptr);
}

void wholeFrame(benchmark::State& state) {
    frames(state, levelPath(), true);
}
// Threads, reference: the reference path, the fast path on one thread and on every core.
void threadChoices(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"threads", "reference"})->Args({1, 1})->Args({1, 0})->Args({0, 0});
}

BENCHMARK(wholeFrame)->Apply(threadChoices)->Unit(benchmark::kMillisecond);

// The level's start view, standing still: the same picture every frame but for what moves in it.
void startView(benchmark::State& state) {
    frames(state, levelPath(), false);
}
BENCHMARK(startView)->Apply(threadChoices)->Unit(benchmark::kMillisecond);

// 512,000 written fragments per frame.
void twoPlanes(benchmark::State& state) {
    static const std::string path = twoPlaneLevel();
    frames(state, path, false);
}
BENCHMARK(twoPlanes)->Apply(threadChoices)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
