// The figures of `quarnel --headless --bench`: load and bake time and the real time of each frame.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace quarnel {

class BenchReport {
public:
    // Reserves room for `frames` frame times, so that timing a frame allocates nothing.
    explicit BenchReport(std::uint32_t frames);
    virtual ~BenchReport() = default;

    void setLoadNanoseconds(std::uint64_t ns) { loadNs = ns; }
    // After each timed frame.
    void addFrame(std::uint64_t ns) { frameNs.push_back(ns); }
    std::size_t frameCount() const { return frameNs.size(); }

    // Middle value of the frame times (mean of the two middle ones for an even count); 0 when empty.
    std::uint64_t medianNanoseconds() const;
    std::uint64_t minNanoseconds() const;
    std::uint64_t maxNanoseconds() const;
    std::uint64_t totalNanoseconds() const;

    // The printed report; `pixelsPerFrame` divides the frame time into time per pixel.
    void print(std::ostream& out, const std::string& level, std::uint32_t tickMs,
               std::uint64_t pixelsPerFrame) const;

private:
    std::uint64_t loadNs = 0;
    std::vector<std::uint64_t> frameNs; // real time of each frame's renderFrame, in order
};

} // namespace quarnel
