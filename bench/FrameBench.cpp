// One whole frame of the demo level (or the level named by QUARNEL_BENCH_LEVEL): traversal,
// surfaces, spans, particles, from a camera turning on the spot so every frame sees a little more.
#include "base/Clock.h"
#include "base/Logging.h"
#include "base/VirtualTimeSource.h"
#include "engine/Camera.h"
#include "engine/Canvas3D.h"
#include "engine/Engine.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace quarnel;

const char* levelPath() {
    const char* chosen = std::getenv("QUARNEL_BENCH_LEVEL");
    return chosen != nullptr ? chosen : QUARNEL_BENCH_DEMO_MAP;
}

void wholeFrame(benchmark::State& state) {
    VirtualTimeSource time(1000);
    Clock::setSource(&time);
    Logging::instance()->setInfoEnabled(false);
    std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
    if (!canvas->loadLevel(levelPath())) {
        state.SkipWithError("level not loadable; set QUARNEL_BENCH_LEVEL");
        Clock::setSource(nullptr);
        return;
    }
    canvas->resize(640, 400);
    canvas->getEngine()->getCamera()->turnState = Camera::TurnRight;
    std::int64_t tiles = 0;
    for (auto _ : state) {
        time.advanceMs(10);
        canvas->renderFrame();
        tiles += static_cast<std::int64_t>(canvas->getEngine()->getVisibleTiles().size());
        benchmark::DoNotOptimize(canvas->getPixels()[0]);
    }
    state.counters["tilesPerFrame"] =
        benchmark::Counter(static_cast<double>(tiles), benchmark::Counter::kAvgIterations);
    state.counters["nsPerPixel"] = benchmark::Counter(
        640.0 * 400.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    canvas.reset();
    Clock::setSource(nullptr);
}
BENCHMARK(wholeFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
