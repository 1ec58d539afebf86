// The texture mapper's span loop on its own: full 640-pixel rows of a 640 x 400 picture with a
// perspective gradient, for each of the three span variants; reports time per pixel.
#include "lighting/Image.h"
#include "raster/TextureMapper.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace quarnel;

constexpr int width = 640;
constexpr int height = 400;

enum Variant { NoDepth = 0, Depth = 1, Masked = 2 };

void spanLoop(benchmark::State& state) {
    const auto variant = static_cast<Variant>(state.range(0));
    Image surface;
    surface.create(256, variant == Masked ? Image::Bgr24Mask : Image::Bgr24, 256);
    const int bpp = Image::bytesPerPixel(surface.format);
    for (std::size_t j = 0; j < surface.pixels.size(); ++j) {
        surface.pixels[j] = static_cast<std::uint8_t>(j * 37);
    }
    if (variant == Masked) {
        for (std::size_t j = 0; j < 256 * 256; ++j) {
            surface.pixels[j * bpp + 3] = (j / 3) % 2 == 0 ? 1 : 0;
        }
    }
    std::vector<std::uint8_t> frame(width * height * 3, 128);
    std::vector<float> depth(width * height, 1e10f);

    std::unique_ptr<TextureMapper> mapper(TextureMapper::instance());
    mapper->setDepthTest(variant != NoDepth);
    // A floor receding to the right: w falls from 1/10 to about 1/74 across the row.
    const float wStep = -0.0001f;
    if (!mapper->beginSpans(surface, variant == Masked ? 0 : -1, height, width, frame.data(), depth.data(),
                            wStep, 0.0004f, 0.0002f)) {
        state.SkipWithError("surface not drawable");
        return;
    }
    for (auto _ : state) {
        for (int y = 0; y < height; ++y) {
            mapper->drawSpan(y, 0, width, 0.1f, 0.0f, 0.01f * static_cast<float>(y % 64));
        }
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    const double pixels = static_cast<double>(state.iterations()) * width * height;
    // Shown as a time per pixel (e.g. "4.1ns").
    state.counters["per_pixel"] =
        benchmark::Counter(pixels, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(spanLoop)->Arg(NoDepth)->Arg(Depth)->Arg(Masked)->ArgName("variant")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
