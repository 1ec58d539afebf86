// Textures of built surfaces: bricks and stone blocks, flagstones, floor tiles, marble, planks
// and metal plates.
#pragma once

#include "mapc/pictures/TextureCanvas.h"

namespace quarnel::mapc {

class BuildingTextures {
public:
    virtual ~BuildingTextures() = default;

    // TextureGenerators' table: each paints the whole canvas from its parameters and seed.
    static void bricks(TextureCanvas& c);
    static void flagstones(TextureCanvas& c);
    static void tiles(TextureCanvas& c);
    static void marble(TextureCanvas& c);
    static void planks(TextureCanvas& c);
    static void metal(TextureCanvas& c);
};

} // namespace quarnel::mapc
