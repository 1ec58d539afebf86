/*
 * Computes noise from coordinates and a seed alone, without stored state, so equal arguments give
 * equal values. The fractal functions add octaves of gradient noise, which blends slopes picked by
 * the hash at the four corners of a lattice cell; cellular noise places its points with the same
 * hash. Lattice coordinates are wrapped before they are hashed, and this is what makes the results
 * tile. The third hash coordinate, 0 to 3, keeps the separate uses from drawing the same values.
 */
#include "mapc/pictures/Noise.h"

#include <algorithm>
#include <cmath>

namespace quarnel::mapc {
namespace {

// The remainder takes the sign of value in C++, so -1 with a period of 5 gives -1 and is lifted to
// 4. The period must be above 0.
int wrap(int value, int period) {
    const int m = value % period;
    return m < 0 ? m + period : m;
}

// Runs from 0 to 1 with slope and curvature 0 at both ends, so neighbouring cells join without a
// visible crease.
double fade(double t) {
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

double grad(std::uint32_t h, double dx, double dy) {
    // Eight directions, evenly around the circle.
    static const double dirs[8][2] = {{1.0, 0.0},  {0.7071067811865476, 0.7071067811865476},
                                      {0.0, 1.0},  {-0.7071067811865476, 0.7071067811865476},
                                      {-1.0, 0.0}, {-0.7071067811865476, -0.7071067811865476},
                                      {0.0, -1.0}, {0.7071067811865476, -0.7071067811865476}};
    const double* d = dirs[h & 7u];
    return d[0] * dx + d[1] * dy;
}

} // namespace

// Unsigned arithmetic wraps by definition, also for negative coordinates. Changing a constant or a
// step here changes all pictures made from noise.
std::uint32_t Noise::hash(int x, int y, int z, std::uint32_t seed) {
    std::uint32_t h = seed * 0x27D4EB2Du;
    h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
    h = (h << 11) | (h >> 21);
    h ^= static_cast<std::uint32_t>(z) * 0x165667B1u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

double Noise::lattice(int x, int y, std::uint32_t seed) {
    // The upper 24 bits divided by 2 to the 24th; the largest result is 16777215 / 16777216, still
    // below 1.
    return double(hash(x, y, 0, seed) >> 8) * (1.0 / 16777216.0);
}

double Noise::gradient(double x, double y, int periodX, int periodY, std::uint32_t seed) {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int ix = int(fx);
    const int iy = int(fy);
    const double dx = x - fx;
    const double dy = y - fy;
    // The right neighbour of the last cell wraps to column 0, so both edges of the picture share
    // their corner slopes.
    const int x0 = wrap(ix, periodX), x1 = wrap(ix + 1, periodX);
    const int y0 = wrap(iy, periodY), y1 = wrap(iy + 1, periodY);
    const double n00 = grad(hash(x0, y0, 1, seed), dx, dy);
    const double n10 = grad(hash(x1, y0, 1, seed), dx - 1.0, dy);
    const double n01 = grad(hash(x0, y1, 1, seed), dx, dy - 1.0);
    const double n11 = grad(hash(x1, y1, 1, seed), dx - 1.0, dy - 1.0);
    const double u = fade(dx);
    const double v = fade(dy);
    const double a = n00 + (n10 - n00) * u;
    const double b = n01 + (n11 - n01) * u;
    // Unit slopes reach at most about 0.707, at a cell's centre; the factor, the square root of 2,
    // stretches that to 1.
    return (a + (b - a) * v) * 1.4142135623730951;
}

double Noise::fractal(double x, double y, int width, int height, double cells, int octaves, double gain,
                      std::uint32_t seed) {
    return fractal2(x, y, width, height, cells, cells * double(height) / double(width), octaves, gain, seed);
}

double Noise::fractal2(double x, double y, int width, int height, double cellsX, double cellsY, int octaves,
                       double gain, std::uint32_t seed) {
    double sum = 0.0;
    double amplitude = 1.0;
    double norm = 0.0;
    double fx = cellsX;
    double fy = cellsY;
    for (int o = 0; o < octaves; ++o) {
        // Whole cells across the picture in both directions keep each octave tileable.
        const int periodX = std::max(1, int(std::lround(fx)));
        const int periodY = std::max(1, int(std::lround(fy)));
        const double sx = x * periodX / width;
        const double sy = y * periodY / height;
        sum += amplitude * gradient(sx, sy, periodX, periodY, seed + std::uint32_t(o) * 7919u);
        norm += amplitude;
        amplitude *= gain;
        fx *= 2.0;
        fy *= 2.0;
    }
    // With a gain of 0.5, three octaves divide by 1.75. No octaves give 0 instead of a division by
    // 0.
    return norm > 0.0 ? sum / norm : 0.0;
}

Noise::Cell Noise::cellular(double x, double y, int width, int height, int cellsX, int cellsY, double jitter,
                            std::uint32_t seed) {
    const double cw = double(width) / cellsX;
    const double ch = double(height) / cellsY;
    const int cx = int(std::floor(x / cw));
    const int cy = int(std::floor(y / ch));
    Cell out;
    out.nearest = 1e30;
    out.second = 1e30;
    for (int oy = -2; oy <= 2; ++oy) {
        for (int ox = -2; ox <= 2; ++ox) {
            const int gx = cx + ox;
            const int gy = cy + oy;
            const int wx = wrap(gx, cellsX);
            const int wy = wrap(gy, cellsY);
            const std::uint32_t h = hash(wx, wy, 2, seed);
            // The low and high halves of one hash move the point across and down. A jitter of 0
            // leaves it in the centre; 0.9 spreads it from 0.05 to 0.95 of the cell.
            const double jx = 0.5 + jitter * (double(h & 0xFFFFu) / 65535.0 - 0.5);
            const double jy = 0.5 + jitter * (double(h >> 16) / 65535.0 - 0.5);
            // Only the hash uses the wrapped cell. The position keeps the unwrapped one, so
            // distances stay right across the picture's edge.
            const double px = (gx + jx) * cw;
            const double py = (gy + jy) * ch;
            const double d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
            if (d < out.nearest) {
                out.second = out.nearest;
                out.nearest = d;
                out.id = hash(wx, wy, 3, seed);
                out.centreX = px;
                out.centreY = py;
            } else if (d < out.second) {
                out.second = d;
            }
        }
    }
    return out;
}

} // namespace quarnel::mapc
