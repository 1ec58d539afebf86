// The span kernels' names, which of them this build and processor run, and their tables.
#include "raster/SpanKernel.h"

#include "raster/Spans.h"

#include <array>

namespace quarnel {

namespace {

// Ties each span kernel to its name, to whether it can run here, and to its table of span
// functions. The name table is the shared list: lookups by name or by kernel search it, and the
// runnable kernels are gathered from it in order, so the best kernel is the last one gathered. A
// kernel should pass runsSpanKernel before its spanTable is used, since spanTable does not ask the
// processor.
struct KernelName {
    SpanKernel kernel;
    std::string_view name;
};

// The order matters: slowest first among the kernels that one build can run, because
// bestSpanKernel takes the last runnable entry. A kernel left out here could be neither named nor
// chosen.
constexpr std::array<KernelName, 6> kernelNames = {{{SpanKernel::Scalar, "scalar"},
                                                   {SpanKernel::Sse2, "sse2"},
                                                   {SpanKernel::Avx2, "avx2"},
                                                   {SpanKernel::Neon, "neon"},
                                                   {SpanKernel::Simd128, "simd128"},
                                                   {SpanKernel::Wide, "wide"}}};

// Whether the processor has the instructions the AVX2 kernel's file is built for.
bool processorRunsAvx2() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// Whether the processor has the instructions the wide kernel's file is built for.
bool processorRunsWide() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    // All six features must be present: a processor with avx512f but no avx512vbmi is refused here
    // and can still run Avx2.
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512vbmi");
#else
    return false;
#endif
}

} // namespace

std::string_view spanKernelName(SpanKernel kernel) {
    for (const KernelName& entry : kernelNames) {
        if (entry.kernel == kernel) {
            return entry.name;
        }
    }
    return "unknown";
}

// The match is exact and case-sensitive, so "AVX2" gives nothing.
std::optional<SpanKernel> spanKernelNamed(std::string_view name) {
    for (const KernelName& entry : kernelNames) {
        if (entry.name == name) {
            return entry.kernel;
        }
    }
    return std::nullopt;
}

bool runsSpanKernel(SpanKernel kernel) {
    switch (kernel) {
    case SpanKernel::Scalar:
        return true;
    // Decided when compiling, unlike Avx2 and Wide, which ask the processor once and keep the
    // answer.
    case SpanKernel::Sse2:
#if defined(__SSE2__)
        return true;
#else
        return false;
#endif
    case SpanKernel::Wide: {
        static const bool runs = processorRunsWide();
        return runs;
    }
    case SpanKernel::Avx2: {
        static const bool runs = processorRunsAvx2();
        return runs;
    }
    case SpanKernel::Neon:
#if defined(__aarch64__) && defined(__ARM_NEON)
        return true;
#else
        return false;
#endif
    case SpanKernel::Simd128:
#if defined(__wasm_simd128__)
        return true;
#else
        return false;
#endif
    }
    return false;
}

std::vector<SpanKernel> runnableSpanKernels() {
    std::vector<SpanKernel> kernels;
    for (const KernelName& entry : kernelNames) {
        if (runsSpanKernel(entry.kernel)) {
            kernels.push_back(entry.kernel);
        }
    }
    return kernels;
}

SpanKernel bestSpanKernel() {
    // back() always has an element, since Scalar runs everywhere. With Scalar, Sse2 and Avx2
    // runnable, it gives Avx2.
    static const SpanKernel best = runnableSpanKernels().back();
    return best;
}

std::string runnableSpanKernelNames() {
    std::string names;
    for (const SpanKernel kernel : runnableSpanKernels()) {
        names += (names.empty() ? "" : ", ") + std::string(spanKernelName(kernel));
    }
    return names;
}

// Only the build decides here: a kernel not compiled in, such as Neon on x86-64, gets the scalar
// table, but Wide gets its own table even on a processor without AVX-512.
const SpanTable& spanTable(SpanKernel kernel) {
    switch (kernel) {
#if defined(__SSE2__)
    case SpanKernel::Sse2:
        return sse2Spans;
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    case SpanKernel::Avx2:
        return avx2Spans;
    case SpanKernel::Wide:
        return wideSpans;
#endif
#if defined(__aarch64__) && defined(__ARM_NEON)
    case SpanKernel::Neon:
        return neonSpans;
#endif
#if defined(__wasm_simd128__)
    case SpanKernel::Simd128:
        return simd128Spans;
#endif
    default:
        break;
    }
    return scalarSpans;
}

} // namespace quarnel
