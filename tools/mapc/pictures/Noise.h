// Tileable noise for the texture generators: gradient noise and its fractal sum on a lattice that
// wraps with the picture, and cellular (Worley) noise, all keyed by a seed. A picture built from
// them repeats without a seam when its size is a whole number of lattice periods.
#pragma once

#include <cstdint>

namespace quarnel::mapc {

class Noise {
public:
    virtual ~Noise() = default;

    // A hash of three lattice coordinates and a seed, uniform over 32 bits.
    static std::uint32_t hash(int x, int y, int z, std::uint32_t seed);
    // Uniform in [0, 1) for a lattice point.
    static double lattice(int x, int y, std::uint32_t seed);

    // Gradient noise at (x, y) in lattice units, wrapping every periodX × periodY cells; about -1 to 1.
    static double gradient(double x, double y, int periodX, int periodY, std::uint32_t seed);
    // Fractal sum of octaves of gradient noise over a picture of width × height texels with
    // `cells` lattice cells across at the first octave; each octave doubles the frequency and
    // halves (times `gain`) the amplitude. Normalised to about -1 to 1. Tiles with the picture.
    static double fractal(double x, double y, int width, int height, double cells, int octaves, double gain,
                          std::uint32_t seed);
    // The same with its own number of cells across (cellsX) and down (cellsY): stretched noise
    // for wood grain, brushed metal and streaks.
    static double fractal2(double x, double y, int width, int height, double cellsX, double cellsY,
                           int octaves, double gain, std::uint32_t seed);

    // Cellular noise over a width × height picture with cellsX × cellsY feature cells, one jittered
    // point in each; distances are in texels and wrap with the picture.
    struct Cell {
        double nearest = 0.0; // distance to the nearest feature point
        double second = 0.0;  // distance to the second nearest
        std::uint32_t id = 0; // hash of the nearest point's cell: the same for every texel of it
        double centreX = 0.0; // the nearest feature point, unwrapped near (x, y)
        double centreY = 0.0;
    };
    static Cell cellular(double x, double y, int width, int height, int cellsX, int cellsY, double jitter,
                         std::uint32_t seed);
};

} // namespace quarnel::mapc
