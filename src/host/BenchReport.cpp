// Order statistics of the frame times and the report text.
#include "host/BenchReport.h"

#include <algorithm>
#include <cstdio>

namespace quarnel {

namespace {

// snprintf cuts the text to the buffer, at most 63 characters and the terminator.
std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

double milliseconds(std::uint64_t ns) {
    return static_cast<double>(ns) / 1.0e6;
}

} // namespace

BenchReport::BenchReport(std::uint32_t frames) {
    frameNs.reserve(frames);
}

std::uint64_t BenchReport::medianNanoseconds() const {
    if (frameNs.empty()) {
        return 0;
    }
    // Sorts a copy, so frameNs keeps the order in which the frames ran.
    std::vector<std::uint64_t> sorted(frameNs);
    std::sort(sorted.begin(), sorted.end());
    const std::size_t half = sorted.size() / 2;
    if (sorted.size() % 2 == 1) {
        return sorted[half];
    }
    // Adding half the gap to the lower value avoids the overflow that summing both could cause.
    // Times 10 and 15 give 10 + 5 / 2 = 12, the fraction being dropped.
    return sorted[half - 1] + (sorted[half] - sorted[half - 1]) / 2;
}

std::uint64_t BenchReport::minNanoseconds() const {
    // With no frames min_element returns end(), which must not be dereferenced.
    return frameNs.empty() ? 0 : *std::min_element(frameNs.begin(), frameNs.end());
}

std::uint64_t BenchReport::maxNanoseconds() const {
    return frameNs.empty() ? 0 : *std::max_element(frameNs.begin(), frameNs.end());
}

std::uint64_t BenchReport::totalNanoseconds() const {
    std::uint64_t total = 0;
    for (std::uint64_t ns : frameNs) {
        total += ns;
    }
    return total;
}

void BenchReport::print(std::ostream& out, const std::string& level, std::uint32_t tickMs,
                        std::uint64_t pixelsPerFrame) const {
    const std::uint64_t total = totalNanoseconds();
    // The average rate over the whole run, not a mean of per-frame rates: 120 frames in
    // 2,000,000,000 ns give 60.0. The zero check also covers an empty report.
    const double fps =
        total == 0 ? 0.0 : static_cast<double>(frameNs.size()) * 1.0e9 / static_cast<double>(total);
    // Both factors become double before multiplying, so their product cannot wrap as an integer.
    // For example, 100 frames totalling 100,000,000 ns at 50,000 pixels each give 20.000.
    const double nsPerPixel = frameNs.empty() || pixelsPerFrame == 0
                                  ? 0.0
                                  : static_cast<double>(total) / (static_cast<double>(frameNs.size()) *
                                                                  static_cast<double>(pixelsPerFrame));
    out << "Level: " << level << "\n";
    out << "Load and bake: " << fixed(milliseconds(loadNs), 3) << " ms\n";
    out << "Frames: " << frameNs.size() << " (content on the virtual clock, " << tickMs << " ms per frame)\n";
    out << "Frames per second: " << fixed(fps, 1) << "\n";
    out << "Milliseconds per frame: median " << fixed(milliseconds(medianNanoseconds()), 3) << ", min "
        << fixed(milliseconds(minNanoseconds()), 3) << ", max " << fixed(milliseconds(maxNanoseconds()), 3)
        << "\n";
    out << "Nanoseconds per pixel: " << fixed(nsPerPixel, 3) << " (" << pixelsPerFrame
        << " pixels per frame)\n";
}

} // namespace quarnel
