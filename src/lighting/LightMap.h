// The baked point light of one tile: one brightness byte per texel of the tile's texture, row
// after row, so byte j lights texel j (byte (x, y) sits at y * width + x).
#pragma once

#include <cstdint>
#include <vector>

namespace quarnel {

class LightMap {
public:
    // The light-map bake, with the size of the tile's texture; negative sizes count as 0. The
    // bytes start at 0, so texels that no bake cell covers add no light.
    LightMap(int width, int height);
    virtual ~LightMap() = default;

    // The bake writes one byte; a position outside the map is ignored.
    void set(int x, int y, std::uint8_t value) {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return;
        }
        data[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
            value;
    }

    int size = 0;                   // width * height
    int width = 0;                  // bytes per row: the texture's width
    int height = 0;                 // rows: the texture's height
    std::vector<std::uint8_t> data; // size bytes; the surface cache adds byte j to texel j's level
};

} // namespace quarnel
