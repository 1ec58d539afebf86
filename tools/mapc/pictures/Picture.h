// Pixel containers of the level tools: a true-colour picture with opacity, and a palette picture
// as the level file stores textures (256 entries, one index per texel).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace quarnel::mapc {

// Width × height pixels of red, green, blue, opacity (0 transparent, 255 opaque), top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    Picture() = default;
    Picture(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {}
    std::uint8_t* at(int x, int y) { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
    const std::uint8_t* at(int x, int y) const {
        return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    }
};

// Palette indices with a palette of 256 (red, green, blue) entries; entries past `used` are black.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::array<std::uint8_t, 768> palette{}; // entry i at 3i: red, green, blue
    int used = 0;                            // palette entries the source defined
    std::array<std::uint8_t, 256> alpha{};   // opacity per entry (from a PNG tRNS chunk), 255 by default
    std::vector<std::uint8_t> indices;

    IndexedPicture() { alpha.fill(255); }
};

} // namespace quarnel::mapc
