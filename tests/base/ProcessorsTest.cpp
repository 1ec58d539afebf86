// The thread counts follow the CPUs the process may run on, not the machine's processor count.
#include "base/Processors.h"
#include "lighting/LightMapBaker.h"
#include "raster/Renderer.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <cstdlib>
#include <vector>

namespace quarnel {
namespace {

TEST(Processors, TheThreadCountsFollowTheCpusTheProcessMayRunOn) {
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            cpus.push_back(cpu);
        }
    }
    EXPECT_EQ(Processors::usable(), static_cast<int>(cpus.size()));
    LightMapBaker::setThreadCount(0);
    // The first one, then the first two of the CPUs this test may use (as taskset -c would).
    for (std::size_t count = 1; count <= 2 && count <= cpus.size(); ++count) {
        SCOPED_TRACE(count);
        cpu_set_t some;
        CPU_ZERO(&some);
        for (std::size_t i = 0; i < count; ++i) {
            CPU_SET(cpus[i], &some);
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(Processors::usable(), static_cast<int>(count));
        EXPECT_EQ(Renderer::coreCount(), static_cast<int>(count));
        if (std::getenv("QUARNEL_BAKE_THREADS") == nullptr) {
            EXPECT_EQ(LightMapBaker::threadCount(), static_cast<int>(count));
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

} // namespace
} // namespace quarnel
