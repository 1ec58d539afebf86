// The picture's brightness as the user sets it with F6 and F7: a gamma curve applied to a copy of
// the finished frame, so that cached surfaces stay as they are and the default shows the frame itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarnel {

class BrightnessFilter {
public:
    static constexpr int minStep = -5; // darkest: the curve's exponent is 1.5
    static constexpr int maxStep = 5;  // brightest: the exponent is 0.5

    BrightnessFilter();
    virtual ~BrightnessFilter() = default;

    // The engine's F7 and F6: one step brighter or darker, held at the ends of the range.
    void stepUp();
    void stepDown();
    // 0 shows the frame unchanged; the statistics report it.
    int getStep() const { return step; }
    // Colour byte c shown as entry c: trunc(pow(c * 0.003921569, 1 - 0.1 * step) * 255 + 0.5).
    std::uint8_t entry(int c) const { return table[static_cast<std::size_t>(c)]; }

    // The picture to show for a finished frame's `bytes` bytes of blue, green, red. At step 0 that is the frame itself; otherwise a copy through the curve,
    // kept until the next call (its storage is kept from frame to frame).
    const std::uint8_t* apply(const std::uint8_t* frame, std::size_t bytes);

private:
    void buildTable();

    int step = 0;
    std::array<std::uint8_t, 256> table{};
    std::vector<std::uint8_t> shown; // the filtered picture
};

} // namespace quarnel
