// The window host's share of a frame: uploading the frame buffer into the streaming SDL texture,
// and the whole presentation the window does every repaint (clear, client area, upload, copy,
// outline, present), at the default picture, the default zoomed by 2 and 1920 x 1080. Runs under
// whatever SDL video driver is chosen (SDL_VIDEODRIVER); without a display it takes the dummy one.
#include "engine/Canvas3D.h"
#include "host/FramePresenter.h"
#include "host/RendererChoice.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace quarnel;

// One window of the picture size times the scale, with the renderer the window host would pick
// (SDL_RENDER_DRIVER names another), presenting without vsync,
// and a facade resized to the picture (mid grey, as before the first frame).
class Window {
public:
    Window(int width, int height, int scale) {
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
            error = "no video driver";
            return;
        }
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        window = SDL_CreateWindow("Quarnel_win32", 0, 0, width * scale, height * scale, SDL_WINDOW_HIDDEN);
        std::string presenting;
        if (window != nullptr) {
            renderer = RendererChoice().create(window, false, presenting);
        }
        if (renderer == nullptr) {
            error = SDL_GetError();
            return;
        }
        SDL_RenderSetLogicalSize(renderer, width, height);
        SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer, &info);
        label = std::string(SDL_GetCurrentVideoDriver()) + "/" + info.name;
        canvas.reset(Canvas3D::instance());
        canvas->setPictureSize(width, height);
        canvas->resize(width, height);
        if (!presenter.create(renderer, width, height)) {
            error = SDL_GetError();
        }
    }
    ~Window() {
        presenter.destroy();
        canvas.reset();
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<Canvas3D> canvas;
    FramePresenter presenter;
    std::string error; // empty when the window is usable
    std::string label; // video driver / renderer
};

void setCounters(benchmark::State& state, const Window& window) {
    const double pixels = static_cast<double>(state.range(0)) * static_cast<double>(state.range(1));
    state.counters["nsPerPixel"] =
        benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(window.label);
}

// SDL_UpdateTexture of the frame buffer alone.
void upload(benchmark::State& state) {
    Window window(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                  static_cast<int>(state.range(2)));
    if (!window.error.empty()) {
        state.SkipWithError(window.error.c_str());
        return;
    }
    SDL_Texture* texture =
        SDL_CreateTexture(window.renderer, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING,
                          window.canvas->getPictureWidth(), window.canvas->getPictureHeight());
    if (texture == nullptr) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    for (auto _ : state) {
        SDL_UpdateTexture(texture, nullptr, window.canvas->getPixels(), window.canvas->getStride());
    }
    SDL_DestroyTexture(texture);
    setCounters(state, window);
}

// The window host's whole presentation of one frame.
void present(benchmark::State& state) {
    Window window(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                  static_cast<int>(state.range(2)));
    if (!window.error.empty()) {
        state.SkipWithError(window.error.c_str());
        return;
    }
    for (auto _ : state) {
        window.presenter.present(*window.canvas);
    }
    setCounters(state, window);
}

void sizes(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"width", "height", "scale"});
    bench->Args({640, 400, 1})->Args({640, 400, 2})->Args({1920, 1080, 1});
}
// CPU time is the process's: an OpenGL that draws on the CPU does so on threads of its own.
BENCHMARK(upload)->Apply(sizes)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(present)->Apply(sizes)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

} // namespace

// SDL's video is set up once for the process: the benchmarks make and destroy windows many times.
int main(int argc, char** argv) {
    if (std::getenv("SDL_VIDEODRIVER") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bench_present: no video driver (%s)\n", SDL_GetError());
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SDL_Quit();
    return 0;
}
