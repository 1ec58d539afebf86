// Procedural textures for levels: bricks, stone blocks, flagstones, floor tiles, planks, metal,
// marble, water, lava, grass, noise, fire, sky faces, doors, grilles and windows. Every picture
// repeats without a seam (the sky faces join up as a cube), depends only on its parameters and
// seed, and is painted at full light: the engine only ever darkens texels.
#pragma once

#include "mapc/pictures/GeneratorParams.h"
#include "mapc/pictures/Picture.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace quarnel::mapc {

class TextureGenerators {
public:
    virtual ~TextureGenerators() = default;

    struct Request {
        std::string generator;
        int width = 0;
        int height = 0;
        int frame = 0;  // which picture of a flip-book (or which sky face) to paint
        int frames = 1; // how many the flip-book has
        std::uint32_t seed = 1;
        const std::atomic<bool>* stop = nullptr; // set: the compile is abandoned, paint no further rows
    };

    // The level compiler. Pixels with opacity 0 are the transparent ones of keyed textures
    // (windows, grilles). False when the generator is unknown; error then names the known ones.
    static bool generate(const Request& request, GeneratorParams& params, Picture& out, std::string* error);
    static std::vector<std::string> names();
};

} // namespace quarnel::mapc
