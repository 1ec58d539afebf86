// The window's presenter choice and its thread count: which OpenGL strings mean a rasterizer on the
// CPU, and how the thread count follows the frames' drawing times.
#include "host/RendererChoice.h"
#include "host/ThreadGovernor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarnel {
namespace {

TEST(RendererChoice, KnowsTheOpenGLsThatDrawOnTheCpu) {
    struct Case {
        const char* glRenderer;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RendererChoice::softwareOpenGL(c.glRenderer), c.software) << c.glRenderer;
    }
}

// Draws `count` frames of `ms` each and returns the thread count after them.
int draw(ThreadGovernor& governor, int count, double ms) {
    for (int i = 0; i < count; ++i) {
        governor.frameDrawn(ms);
    }
    return governor.threads();
}

TEST(ThreadGovernor, ALightFrameIsDrawnOnOneThreadAndAHeavyOneOnEveryCore) {
    ThreadGovernor governor(8, 10.0);
    EXPECT_EQ(governor.threads(), 1);
    EXPECT_EQ(draw(governor, 6 * ThreadGovernor::frames, 0.3), 1) << "a frame of 3 % of the tick stays on one";
    EXPECT_EQ(draw(governor, ThreadGovernor::frames - 1, 7.0), 1) << "no decision on fewer frames";
    EXPECT_EQ(draw(governor, 1, 7.0), 8) << "frames of 70 % of the tick get every core";
    EXPECT_EQ(draw(governor, 400, 1.5), 8) << "1.5 ms on 8 threads may be 12 ms on one: no trial";
}

TEST(ThreadGovernor, FramesThatGrowLightAgainGoBackToOneThreadAfterATrial) {
    ThreadGovernor governor(8, 10.0);
    draw(governor, ThreadGovernor::frames, 8.0);
    ASSERT_EQ(governor.threads(), 8);
    // 0.5 ms on 8 threads is at most 4 ms on one: a trial frame on one thread is made.
    int frames = 0;
    while (governor.threads() == 8 && frames < ThreadGovernor::probeEvery + ThreadGovernor::frames) {
        governor.frameDrawn(0.5);
        ++frames;
    }
    ASSERT_EQ(governor.threads(), 1) << "no trial after " << frames << " frames";
    EXPECT_EQ(draw(governor, 1, 4.0), 8) << "a trial at 40 % of the tick goes back to every core";
    draw(governor, ThreadGovernor::probeEvery + ThreadGovernor::frames, 0.3);
    ASSERT_EQ(governor.threads(), 1);
    EXPECT_EQ(draw(governor, 1, 1.0), 1) << "a trial at 10 % of the tick stays on one thread";
    EXPECT_EQ(draw(governor, 100, 1.0), 1);
}

TEST(ThreadGovernor, OneCoreIsAlwaysOneThread) {
    ThreadGovernor governor(1, 10.0);
    EXPECT_EQ(draw(governor, 100, 50.0), 1);
}

} // namespace
} // namespace quarnel
