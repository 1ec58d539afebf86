/*
 * Each step change rebuilds a 256-entry lookup table, so filtering costs one table read per byte,
 * and the picture handed back is either the caller's own frame or the member buffer.
 */
#include "raster/BrightnessFilter.h"

#include "world/Map.h"

#include <algorithm>

namespace quarnel {

BrightnessFilter::BrightnessFilter() {
    buildTable();
}

void BrightnessFilter::stepUp() {
    step = std::min(step + 1, maxStep);
    buildTable();
}

void BrightnessFilter::stepDown() {
    step = std::max(step - 1, minStep);
    buildTable();
}

void BrightnessFilter::buildTable() {
    const float exponent = 1.0f - 0.1f * static_cast<float>(step);
    for (int c = 0; c < 256; ++c) {
        // Clamped before narrowing, since 256 would wrap to 0.
        table[static_cast<std::size_t>(c)] =
            static_cast<std::uint8_t>(std::clamp(Map::brightnessEntry(c, exponent), 0, 255));
    }
}

const std::uint8_t* BrightnessFilter::apply(const std::uint8_t* frame, std::size_t bytes) {
    if (step == 0 || frame == nullptr) {
        return frame;
    }
    // Growing for a larger frame may reallocate, which invalidates the pointer returned earlier.
    shown.resize(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        shown[i] = table[frame[i]];
    }
    return shown.data();
}

} // namespace quarnel
