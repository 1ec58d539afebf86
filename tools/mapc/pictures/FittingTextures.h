// Textures of the fittings in openings and on walls: door leaves, grilles, windows and banners;
// their transparent texels have opacity 0.
#pragma once

#include "mapc/pictures/TextureCanvas.h"

namespace quarnel::mapc {

class FittingTextures {
public:
    virtual ~FittingTextures() = default;

    // TextureGenerators' table: each paints the whole canvas from its parameters and seed.
    static void door(TextureCanvas& c);
    static void grille(TextureCanvas& c);
    static void window(TextureCanvas& c);
    static void banner(TextureCanvas& c);
};

} // namespace quarnel::mapc
