/*
 * Feeds known frame times to a BenchReport and checks the order statistics and the printed text.
 * The times go in unsorted, so the report may not rely on the order of arrival, and a report
 * without frames must give zeros.
 */
#include "host/BenchReport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quarnel {
namespace {

TEST(BenchReport, OrderStatisticsOfTheFrameTimes) {
    BenchReport odd(5);
    for (std::uint64_t ns : {5000u, 1000u, 9000u, 3000u, 7000u}) {
        odd.addFrame(ns);
    }
    EXPECT_EQ(odd.medianNanoseconds(), 5000u);
    EXPECT_EQ(odd.minNanoseconds(), 1000u);
    EXPECT_EQ(odd.maxNanoseconds(), 9000u);
    EXPECT_EQ(odd.totalNanoseconds(), 25000u);

    // Sorted, the times are 1000, 2000, 4000 and 8000, so the median is (2000 + 4000) / 2 = 3000.
    BenchReport even(4);
    for (std::uint64_t ns : {4000u, 1000u, 2000u, 8000u}) {
        even.addFrame(ns);
    }
    EXPECT_EQ(even.medianNanoseconds(), 3000u); // between the two middle times

    BenchReport none(0);
    EXPECT_EQ(none.medianNanoseconds(), 0u);
    EXPECT_EQ(none.minNanoseconds(), 0u);
    EXPECT_EQ(none.maxNanoseconds(), 0u);
}

TEST(BenchReport, PrintsEveryFigure) {
    BenchReport report(2);
    report.setLoadNanoseconds(12500000);
    report.addFrame(2000000);
    report.addFrame(4000000);
    std::ostringstream out;
    report.print(out, "levels/demo.dat", 10, 1000);
    // Two frames in 6 ms make 333.3 per second, and 3 ms over 1000 pixels make 3000 ns per pixel.
    EXPECT_EQ(out.str(), "Level: levels/demo.dat\n"
                         "Load and bake: 12.500 ms\n"
                         "Frames: 2 (content on the virtual clock, 10 ms per frame)\n"
                         "Frames per second: 333.3\n"
                         "Milliseconds per frame: median 3.000, min 2.000, max 4.000\n"
                         "Nanoseconds per pixel: 3000.000 (1000 pixels per frame)\n");
}

} // namespace
} // namespace quarnel
