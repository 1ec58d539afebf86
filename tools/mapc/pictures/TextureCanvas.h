// The picture a texture generator paints, with what it paints from: the request, its parameters
// and seed, and tileable noise and fixed random numbers over the picture.
#pragma once

#include "mapc/pictures/GeneratorParams.h"
#include "mapc/pictures/Noise.h"
#include "mapc/pictures/Paint.h"
#include "mapc/pictures/Picture.h"
#include "mapc/pictures/TextureGenerators.h"

#include <cstdint>

namespace quarnel::mapc {

struct TextureCanvas {
    const TextureGenerators::Request& request;
    GeneratorParams& params;
    Picture& out;
    int w;
    int h;
    std::uint32_t seed;

    void put(int x, int y, Colour c, double alpha = 255.0) {
        std::uint8_t* p = out.at(x, y);
        p[0] = byte(c.r);
        p[1] = byte(c.g);
        p[2] = byte(c.b);
        p[3] = byte(alpha);
    }
    // Tileable fractal noise over the picture, about -1 to 1.
    double fbm(double x, double y, double cells, int octaves, std::uint32_t salt, double gain = 0.5) const {
        return Noise::fractal(x, y, w, h, cells, octaves, gain, seed * 131u + salt);
    }
    double fbm2(double x, double y, double cellsX, double cellsY, int octaves, std::uint32_t salt) const {
        return Noise::fractal2(x, y, w, h, cellsX, cellsY, octaves, 0.5, seed * 131u + salt);
    }
    // A fixed random number in [0, 1) for two integers.
    double random(int a, int b, std::uint32_t salt) const {
        return double(Noise::hash(a, b, int(salt), seed) >> 8) * (1.0 / 16777216.0);
    }
    // Paints every pixel, row by row; stops between rows once the compile is abandoned.
    template <typename F> void each(F paint) {
        for (int y = 0; y < h && (request.stop == nullptr || !request.stop->load()); ++y) {
            for (int x = 0; x < w; ++x) {
                paint(x, y);
            }
        }
    }
};

} // namespace quarnel::mapc
