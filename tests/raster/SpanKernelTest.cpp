// The span kernels' names and choice: every kernel is found by its command-line name and by no
// other, the processor's list starts with the plain kernel, and the chosen kernel is the last
// (fastest) of that list.
#include "raster/SpanKernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace quarnel {
namespace {

TEST(SpanKernel, EachKernelIsFoundByItsOwnNameOnly) {
    const struct {
        SpanKernel kernel;
        const char* name;
    } cases[] = {{SpanKernel::Scalar, "scalar"}, {SpanKernel::Sse2, "sse2"},       {SpanKernel::Avx2, "avx2"},
                 {SpanKernel::Neon, "neon"},     {SpanKernel::Simd128, "simd128"}, {SpanKernel::Wide, "wide"}};
    for (const auto& c : cases) {
        EXPECT_EQ(spanKernelName(c.kernel), c.name);
        EXPECT_EQ(spanKernelNamed(c.name), c.kernel) << c.name;
    }
    for (const char* none : {"", "SSE2", "sse", "wide ", "avx512"}) {
        EXPECT_FALSE(spanKernelNamed(none).has_value()) << "'" << none << "'";
    }
}

TEST(SpanKernel, TheBestIsTheLastOfTheRunnableOnesWhichStartWithScalar) {
    const std::vector<SpanKernel> kernels = runnableSpanKernels();
    ASSERT_FALSE(kernels.empty());
    EXPECT_EQ(kernels.front(), SpanKernel::Scalar);
    EXPECT_EQ(bestSpanKernel(), kernels.back());
    for (const SpanKernel kernel : kernels) {
        EXPECT_TRUE(runsSpanKernel(kernel)) << spanKernelName(kernel);
        EXPECT_NE(runnableSpanKernelNames().find(std::string(spanKernelName(kernel))), std::string::npos);
    }
#if defined(__x86_64__)
    EXPECT_TRUE(std::find(kernels.begin(), kernels.end(), SpanKernel::Sse2) != kernels.end());
    EXPECT_FALSE(runsSpanKernel(SpanKernel::Neon));
#endif
}

} // namespace
} // namespace quarnel
