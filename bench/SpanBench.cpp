// The span loops on their own: full 640-pixel rows of a 640 x 400 picture with a perspective
// gradient, for each of the three span variants, by the texture mapper's reference loop and by
// every span kernel this processor runs (eight rows a call, as the edge walk hands them over);
// reports time per pixel.
#include "lighting/Image.h"
#include "raster/RasterTarget.h"
#include "raster/SpanKernel.h"
#include "raster/Spans.h"
#include "raster/TextureMapper.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quarnel;

constexpr int width = 640;
constexpr int height = 400;

enum Variant { NoDepth = 0, Depth = 1, Masked = 2 };

// A 256 x 256 surface of the variant's format with varied texels (every third one transparent
// when masked).
Image benchSurface(Variant variant) {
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
    return surface;
}

// A floor receding to the right: w falls from 1/10 to about 1/74 across the row.
constexpr float wStep = -0.0001f;
constexpr float swStep = 0.0004f;
constexpr float twStep = 0.0002f;
// t * w at the start of row y.
float rowTw(int y) {
    return 0.01f * static_cast<float>(y % 64);
}

// Shown as a time per pixel (e.g. "4.1ns").
void countPixels(benchmark::State& state) {
    const double pixels = static_cast<double>(state.iterations()) * width * height;
    state.counters["per_pixel"] =
        benchmark::Counter(pixels, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void spanLoop(benchmark::State& state) {
    const auto variant = static_cast<Variant>(state.range(0));
    const Image surface = benchSurface(variant);
    std::vector<std::uint8_t> frame(width * height * 3, 128);
    std::vector<float> depth(width * height, 1e10f);

    std::unique_ptr<TextureMapper> mapper(TextureMapper::instance());
    mapper->setDepthTest(variant != NoDepth);
    if (!mapper->beginSpans(surface, variant == Masked ? 0 : -1, height, width, frame.data(), depth.data(),
                            wStep, swStep, twStep)) {
        state.SkipWithError("surface not drawable");
        return;
    }
    for (auto _ : state) {
        for (int y = 0; y < height; ++y) {
            mapper->drawSpan(y, 0, width, 0.1f, 0.0f, rowTw(y));
        }
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    countPixels(state);
}

BENCHMARK(spanLoop)->Arg(NoDepth)->Arg(Depth)->Arg(Masked)->ArgName("variant")->Unit(benchmark::kMicrosecond);

// The same rows by one span kernel, through the kernels' interface.
void kernelSpans(benchmark::State& state, SpanKernel kernel) {
    const auto variant = static_cast<Variant>(state.range(0));
    const Image surface = benchSurface(variant);
    const int bytes = Image::bytesPerPixel(surface.format);
    std::vector<std::uint8_t> frame(width * height * 3, 128);
    std::vector<float> depth(width * height, 1e10f);
    const RasterTarget target{frame.data(), depth.data(), width, height, kernel};
    const SpanSource source{surface.pixels.data(),
                            surface.widthShift,
                            // as the triangle set-up finds them
                            std::min(static_cast<int>((surface.pixels.size() - 4) / static_cast<std::size_t>(bytes)),
                                     surface.width * surface.height - 1),
                            static_cast<int>(surface.pixels.size()) - SpanSource::windowBytes,
                            static_cast<float>(surface.width - 1),
                            static_cast<float>(surface.height - 1),
                            wStep,
                            swStep,
                            twStep};
    const RasterTriangle::Mode mode = variant == NoDepth ? RasterTriangle::Mode::Copy
                                      : variant == Depth ? RasterTriangle::Mode::Depth
                                                         : RasterTriangle::Mode::Masked;
    const SpanRows spans = spanTable(kernel).find(mode, bytes);
    // Each row's left edge half a pixel left of column 0, so that its first pixel has w = 0.1
    // (0.1 minus half a step), as the reference loop's rows start.
    RowBatch batches[height / RowBatch::rows];
    for (int y = 0; y < height; ++y) {
        RowBatch& batch = batches[y / RowBatch::rows];
        const int k = y % RowBatch::rows;
        batch.leftX[k] = 0.5f;
        batch.rightX[k] = static_cast<float>(width) + 0.5f;
        batch.attr[0][k] = 0.1f - 0.5f * wStep;
        batch.attr[1][k] = -0.5f * swStep;
        batch.attr[2][k] = rowTw(y) - 0.5f * twStep;
        batch.y[k] = y;
    }
    for (auto _ : state) {
        for (const RowBatch& batch : batches) {
            benchmark::DoNotOptimize(spans(source, target, batch, RowBatch::rows));
        }
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    countPixels(state);
}

// One benchmark per kernel this processor runs, named after it.
const bool kernelsRegistered = [] {
    for (const SpanKernel kernel : runnableSpanKernels()) {
        const std::string name = "kernelSpans/" + std::string(spanKernelName(kernel));
        benchmark::RegisterBenchmark(name.c_str(), kernelSpans, kernel)
            ->Arg(NoDepth)
            ->Arg(Depth)
            ->Arg(Masked)
            ->ArgName("variant")
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
