// Textures of what is not built: water, lava, grass, plain noise and colour, fire and the faces
// of the sky box.
#pragma once

#include "mapc/pictures/TextureCanvas.h"

namespace quarnel::mapc {

class NatureTextures {
public:
    virtual ~NatureTextures() = default;

    // TextureGenerators' table: each paints the whole canvas from its parameters and seed.
    static void water(TextureCanvas& c);
    static void lava(TextureCanvas& c);
    static void grass(TextureCanvas& c);
    static void noise(TextureCanvas& c);
    static void solid(TextureCanvas& c);
    static void fire(TextureCanvas& c);
    static void sky(TextureCanvas& c);
};

} // namespace quarnel::mapc
