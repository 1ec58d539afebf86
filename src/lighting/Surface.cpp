/*
 * Turns palette indices into colour bytes, either as they stand or darkened through a light table.
 * Both builders first let prepare check the texture and size the storage, then walk the texels
 * once, writing 3 bytes each, or 4 with a colour key.
 */
#include "lighting/Surface.h"

#include "lighting/LightMap.h"
#include "lighting/Texture.h"

#include <cstddef>

namespace quarnel {

bool Surface::prepare(const Texture& texture) {
    // The builders index palette and texels without further checks, so both must be complete here:
    // an index can be as high as 255, and each builder reads width x height texels.
    if (texture.format != Indexed8 || texture.width <= 0 || texture.height <= 0 ||
        texture.palette.size() < static_cast<std::size_t>(paletteBytes) ||
        texture.pixels.size() <
            static_cast<std::size_t>(texture.width) * static_cast<std::size_t>(texture.height)) {
        return false;
    }
    return create(texture.width, texture.colorKey == -1 ? Bgr24 : Bgr24Mask, texture.height);
}

bool Surface::buildUnlit(const Texture& texture) {
    if (!prepare(texture)) {
        return false;
    }
    const bool masked = format == Bgr24Mask;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::uint8_t* palette = texture.palette.data();
    std::uint8_t* out = pixels.data();
    for (std::size_t j = 0; j < count; ++j) {
        const int index = texture.pixels[j];
        const std::uint8_t* colour = palette + 3 * index;
        out[0] = colour[0];
        out[1] = colour[1];
        out[2] = colour[2];
        if (masked) {
            // The key is a palette index, not a colour, so another entry of the same colour stays
            // opaque.
            out[3] = index != texture.colorKey ? 1 : 0;
            out += 4;
        } else {
            out += 3;
        }
    }
    return true;
}

bool Surface::buildLit(const Texture& texture, const LightMap* lightMap, std::uint8_t level,
                       const std::uint8_t* lightTable) {
    if (!prepare(texture)) {
        return false;
    }
    const bool masked = format == Bgr24Mask;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Zero without a light map, which makes the test in the loop choose the plain level for each
    // texel.
    const std::size_t mapped = lightMap != nullptr ? lightMap->data.size() : 0;
    const std::uint8_t* palette = texture.palette.data();
    std::uint8_t* out = pixels.data();
    for (std::size_t j = 0; j < count; ++j) {
        const int index = texture.pixels[j];
        const std::uint8_t* colour = palette + 3 * index;
        // The 8-bit sum wraps: a level of 200 and a map byte of 100 give brightness 44.
        const std::uint8_t light = j < mapped ? static_cast<std::uint8_t>(level + lightMap->data[j]) : level;
        // A colour byte of 200 at light 128 reads entry 51328, which is 100 in the surface cache's
        // table. Light 255 still turns 255 into 254.
        out[0] = lightTable[256 * colour[0] + light];
        out[1] = lightTable[256 * colour[1] + light];
        out[2] = lightTable[256 * colour[2] + light];
        if (masked) {
            out[3] = index != texture.colorKey ? 1 : 0;
            out += 4;
        } else {
            out += 3;
        }
    }
    return true;
}

} // namespace quarnel
