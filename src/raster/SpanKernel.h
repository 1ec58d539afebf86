// The span kernels: one per instruction set, each giving the plain loop's bytes, chosen once (the
// best this processor runs) and selectable by name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel {

// In order of speed; a kernel a build or a processor lacks is never chosen.
enum class SpanKernel : unsigned char {
    Scalar,  // one pixel at a time, plain C++
    Sse2,    // four pixels at a time (x86-64)
    Avx2,    // eight rows at a time with AVX2 (x86-64)
    Neon,    // four pixels at a time (ARM64)
    Simd128, // four pixels at a time (WebAssembly SIMD)
    Wide,    // eight rows at a time with AVX-512 and its byte permutes (x86-64)
};

// The kernel's name on the command line ("scalar", "sse2", "avx2", "neon", "simd128", "wide").
std::string_view spanKernelName(SpanKernel kernel);
// The kernel of that name, or nothing for a name that is none.
std::optional<SpanKernel> spanKernelNamed(std::string_view name);
// Whether this build and this processor run the kernel.
bool runsSpanKernel(SpanKernel kernel);
// The kernels this processor runs, slowest first; Scalar always.
std::vector<SpanKernel> runnableSpanKernels();
// The fastest kernel this processor runs, found once.
SpanKernel bestSpanKernel();
// The runnable kernels' names, joined by ", ".
std::string runnableSpanKernelNames();

} // namespace quarnel
