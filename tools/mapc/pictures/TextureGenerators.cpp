#include "mapc/pictures/TextureGenerators.h"

#include "mapc/pictures/GeneratorTable.h"
#include "mapc/source/Geometry.h"
#include "mapc/pictures/Noise.h"
#include "mapc/pictures/SeededRandom.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace quarnel::mapc {
namespace {

constexpr double Pi = 3.14159265358979323846;

Colour mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Colour scaled(Colour a, double k) {
    return {a.r * k, a.g * k, a.b * k};
}
double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}
std::uint8_t byte(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0l, 255l));
}
double wrap(double v, double period) {
    const double m = std::fmod(v, period);
    return m < 0.0 ? m + period : m;
}

struct Ctx {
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
    template <typename F> void each(F paint) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                paint(x, y);
            }
        }
    }
};

// A light falling from the top left: the shading of a bevelled edge at distances from the four
// sides of a shape (left, right, top, bottom), each ramping over `width` texels.
double bevel(double left, double right, double top, double bottom, double width) {
    if (width <= 0.0) {
        return 1.0;
    }
    auto ramp = [width](double d) { return 1.0 - smoothstep(0.0, width, d); };
    return 1.0 + 0.16 * ramp(top) + 0.08 * ramp(left) - 0.22 * ramp(bottom) - 0.12 * ramp(right);
}

// Bricks and dressed stone blocks in staggered courses.
void bricks(Ctx& c) {
    const std::vector<double> size = c.params.numbers("brick", {32.0, 16.0});
    const double mortar = c.params.number("mortar", 2.0);
    const double stagger = c.params.number("stagger", 0.5);
    const double variation = c.params.number("variation", 0.16);
    const double roughness = c.params.number("roughness", 0.12);
    const double wear = c.params.number("wear", 0.6);
    const double bevelWidth = c.params.number("bevel", 2.0);
    const double dirt = c.params.number("dirt", 0.25);
    const double random = c.params.number("random", 0.0);
    const Colour colour = c.params.colour("color", {156, 80, 56});
    const Colour mortarColour = c.params.colour("mortar_color", {168, 160, 146});
    const int cols = std::max(1, int(std::lround(c.w / std::max(1.0, size[0]))));
    const int rows = std::max(1, int(std::lround(c.h / std::max(1.0, size[1]))));
    const double bw = double(c.w) / cols;
    const double bh = double(c.h) / rows;
    // Joint k of a course sits at k × bw, moved by up to a third of a brick when random is set.
    auto joint = [&](int row, int k) {
        const int kk = ((k % cols) + cols) % cols;
        const double base = k * bw;
        if (random <= 0.0 || kk == 0) {
            return base;
        }
        return base + (c.random(kk, row, 11) - 0.5) * 0.66 * random * bw;
    };
    c.each([&](int x, int y) {
        const int row = int(std::floor(y / bh));
        const double ly = y + 0.5 - row * bh;
        const double shift = (row * stagger - std::floor(row * stagger)) * bw;
        const double xs = wrap(x + 0.5 + shift, double(c.w));
        int k = int(std::floor(xs / bw));
        while (xs < joint(row, k)) {
            --k;
        }
        while (xs >= joint(row, k + 1)) {
            ++k;
        }
        const double x0 = joint(row, k);
        const double x1 = joint(row, k + 1);
        const double lx = xs - x0;
        const int id = ((k % cols) + cols) % cols;
        const double chip = wear * (c.fbm(x, y, c.w / 6.0, 3, 1) + 0.35);
        const double left = lx - mortar / 2.0;
        const double right = (x1 - x0) - lx - mortar / 2.0;
        const double top = ly - mortar / 2.0;
        const double bottom = bh - ly - mortar / 2.0;
        const double edge = std::min({left, right, top, bottom}) + std::min(0.0, chip) * 1.6;
        const double grime = 1.0 - dirt * smoothstep(-0.15, 0.55, c.fbm(x, y, 2.0, 4, 2));
        if (edge < 0.0) {
            // Mortar: rough, and shadowed just under the course above.
            const double shade =
                0.78 + 0.22 * c.fbm(x, y, c.w / 3.0, 3, 3) - 0.12 * smoothstep(0.0, mortar, mortar - ly);
            c.put(x, y, scaled(mortarColour, shade * grime));
            return;
        }
        const double k1 = 1.0 + variation * (2.0 * c.random(id, row, 4) - 1.0);
        const double tint = 0.05 * (2.0 * c.random(id, row, 5) - 1.0);
        Colour base{colour.r * (k1 + tint), colour.g * k1, colour.b * (k1 - tint)};
        const double grain =
            1.0 + roughness * (c.fbm(x, y, c.w / 4.0, 4, 6) * 1.4 + (c.random(x, y, 7) - 0.5) * 0.5);
        const double shade = bevel(left, right, top, bottom, bevelWidth);
        c.put(x, y, scaled(base, grain * shade * grime));
    });
}

// Irregular flagstones or cobbles: cellular noise with gaps of earth between the stones.
void flagstones(Ctx& c) {
    const std::vector<double> cells = c.params.numbers("cells", {4.0, 4.0});
    const double gap = c.params.number("gap", 3.0);
    const double jitter = c.params.number("jitter", 0.8);
    const double variation = c.params.number("variation", 0.14);
    const double roughness = c.params.number("roughness", 0.14);
    const double warp = c.params.number("warp", 3.0);
    const Colour colour = c.params.colour("color", {150, 146, 136});
    const Colour gapColour = c.params.colour("gap_color", {70, 64, 52});
    const Colour moss = c.params.colour("moss_color", {70, 90, 40});
    const double mossAmount = c.params.number("moss", 0.3);
    const int cx = std::max(1, int(cells[0]));
    const int cy = std::max(1, int(cells[1]));
    c.each([&](int x, int y) {
        const double wx = x + 0.5 + warp * c.fbm(x, y, c.w / 32.0, 2, 1);
        const double wy = y + 0.5 + warp * c.fbm(x, y, c.w / 32.0, 2, 2);
        const Noise::Cell cell = Noise::cellular(wx, wy, c.w, c.h, cx, cy, jitter, c.seed);
        const double border = (cell.second - cell.nearest) * 0.5 - gap / 2.0;
        if (border < 0.0) {
            const double m = mossAmount * smoothstep(-0.2, 0.4, c.fbm(x, y, 4.0, 3, 3));
            const Colour earth = mix(gapColour, moss, m);
            c.put(x, y, scaled(earth, 0.8 + 0.3 * c.fbm(x, y, c.w / 4.0, 2, 4)));
            return;
        }
        const double k = 1.0 + variation * (2.0 * double(cell.id & 0xFFFF) / 65535.0 - 1.0);
        const double tint = 0.04 * (2.0 * double(cell.id >> 16) / 65535.0 - 1.0);
        Colour base{colour.r * (k + tint), colour.g * k, colour.b * (k - tint)};
        // Rounded edges catch the light on the side facing the top left.
        const double dx = (wx - cell.centreX) / std::max(1.0, cell.nearest);
        const double dy = (wy - cell.centreY) / std::max(1.0, cell.nearest);
        const double rim = 1.0 - smoothstep(0.0, 4.0, border);
        const double light = 1.0 - rim * (0.22 + 0.18 * (dx + dy) * 0.7);
        const double grain =
            1.0 + roughness * (c.fbm(x, y, c.w / 4.0, 4, 5) * 1.3 + (c.random(x, y, 6) - 0.5) * 0.4);
        c.put(x, y, scaled(base, light * grain));
    });
}

// Polished floor tiles, plain or chequered, with marble veins.
void tiles(Ctx& c) {
    const double tile = std::max(4.0, c.params.number("tile", 64.0));
    const double grout = c.params.number("grout", 1.5);
    const std::string pattern = c.params.text("pattern", "checker");
    const double veins = c.params.number("marble", 0.5);
    const Colour colour = c.params.colour("color", {216, 208, 192});
    const Colour colour2 = c.params.colour("color2", {60, 58, 66});
    const Colour groutColour = c.params.colour("grout_color", {90, 86, 80});
    const double variation = c.params.number("variation", 0.05);
    c.each([&](int x, int y) {
        const int i = int(std::floor((x + 0.5) / tile));
        const int j = int(std::floor((y + 0.5) / tile));
        const double lx = x + 0.5 - i * tile;
        const double ly = y + 0.5 - j * tile;
        const bool dark = pattern == "checker" && ((i + j) % 2 != 0);
        Colour base = dark ? colour2 : colour;
        base = scaled(base, 1.0 + variation * (2.0 * c.random(i, j, 1) - 1.0));
        const double v = std::sin(2.0 * Pi * (2.0 * x / c.w + 1.0 * y / c.h) + 5.0 * c.fbm(x, y, 3.0, 5, 2));
        const double vein = std::pow(1.0 - std::fabs(v), 9.0) * veins;
        const double cloud = 0.06 * c.fbm(x, y, 6.0, 4, 3);
        base = mix(base, dark ? scaled(colour, 0.75) : scaled(colour2, 1.4), vein);
        base = scaled(base, 1.0 + cloud);
        const double edge = std::min({lx, ly, tile - lx, tile - ly}) - grout / 2.0;
        if (edge < 0.0) {
            c.put(x, y, groutColour);
            return;
        }
        c.put(x, y,
              scaled(base, bevel(lx - grout / 2, tile - lx - grout / 2, ly - grout / 2, tile - ly - grout / 2,
                                 1.5)));
    });
}

// Marble without joints: a slab for pillars and plinths.
void marble(Ctx& c) {
    const Colour colour = c.params.colour("color", {222, 216, 206});
    const Colour veinColour = c.params.colour("vein_color", {120, 110, 104});
    const double scale = c.params.number("scale", 2.0);
    const double strength = c.params.number("veins", 0.7);
    c.each([&](int x, int y) {
        const double warp = 6.0 * c.fbm(x, y, 2.0 * scale, 5, 1);
        const double v = std::sin(2.0 * Pi * (scale * x / c.w + 2.0 * scale * y / c.h) + warp);
        const double vein = std::pow(1.0 - std::fabs(v), 7.0) * strength;
        const double cloud = 0.08 * c.fbm(x, y, 5.0, 4, 2);
        c.put(x, y, scaled(mix(colour, veinColour, vein), 1.0 + cloud));
    });
}

// Wooden planks running across the texture, with grain, seams, butt joints and nails.
void planks(Ctx& c) {
    const double width = std::max(4.0, c.params.number("plank", 16.0));
    const double lengthAlong = std::max(8.0, c.params.number("length", double(c.w)));
    const Colour colour = c.params.colour("color", {150, 100, 58});
    const Colour colour2 = c.params.colour("color2", {96, 58, 30});
    const double variation = c.params.number("variation", 0.14);
    const bool nails = c.params.number("nails", 1.0) != 0.0;
    const int rows = std::max(1, int(std::lround(c.h / width)));
    const double pw = double(c.h) / rows;
    c.each([&](int x, int y) {
        const int row = int(std::floor((y + 0.5) / pw));
        const double ly = y + 0.5 - row * pw;
        const double shift = std::floor(c.random(row, 0, 1) * (c.w / lengthAlong)) * lengthAlong * 0.5 +
                             (row % 2) * lengthAlong * 0.5;
        const double xs = wrap(x + 0.5 + shift, double(c.w));
        const int seg = int(std::floor(xs / lengthAlong));
        const double lx = xs - seg * lengthAlong;
        const double id = c.random(row, seg, 2);
        const double g = c.fbm2(x, y, 1.0, rows * 2.0, 4, 3);
        const double rings = 0.5 + 0.5 * std::sin((ly / pw * 2.2 + g * 5.0 + id * 7.0) * Pi);
        const double fibre = c.fbm2(x, y, 8.0, c.h / 2.0, 2, 4);
        Colour base = mix(colour, colour2, std::pow(rings, 2.2) * 0.75 + 0.12 * fibre);
        base = scaled(base, 1.0 + variation * (2.0 * id - 1.0) + 0.06 * fibre);
        double shade = 1.0;
        if (ly < 1.0 || lx < 1.0) {
            shade = 0.45;
        } else {
            shade = bevel(lx - 1.0, lengthAlong - lx, ly - 1.0, pw - ly, 1.6);
        }
        if (nails) {
            for (double nx : {4.0, lengthAlong - 4.0}) {
                const double d = std::hypot(lx - nx, ly - pw / 2.0);
                if (d < 1.3) {
                    base = Colour{40, 36, 34};
                    shade = d < 0.6 ? 1.6 : 1.0;
                }
            }
        }
        c.put(x, y, scaled(base, shade));
    });
}

// Metal plates: brushed, seamed, riveted, optionally rusty and with an embossed ring.
void metal(Ctx& c) {
    const std::vector<double> panel = c.params.numbers("panel", {64.0, 64.0});
    const double seam = c.params.number("seam", 1.0);
    const double rivet = c.params.number("rivet", 2.2);
    const double brushed = c.params.number("brushed", 0.12);
    const double rust = c.params.number("rust", 0.0);
    const bool emblem = c.params.number("emblem", 0.0) != 0.0;
    const Colour colour = c.params.colour("color", {130, 136, 144});
    const Colour rustColour = c.params.colour("rust_color", {122, 64, 30});
    const double pw = std::max(8.0, panel[0]);
    const double ph = std::max(8.0, panel[1]);
    c.each([&](int x, int y) {
        const double brush = c.fbm2(x, y, 1.0, c.h / 1.5, 3, 1);
        const double streak = c.fbm2(x, y, c.w / 6.0, 1.0, 3, 2);
        Colour base = scaled(colour, 1.0 + brushed * brush * 1.8 - 0.08 * std::max(0.0, streak));
        const double px = wrap(x + 0.5, pw);
        const double py = wrap(y + 0.5, ph);
        double shade = 1.0;
        if (px < seam || py < seam) {
            shade = 0.42;
        } else if (px < seam + 1.0 || py < seam + 1.0) {
            shade = 1.18;
        }
        if (rust > 0.0) {
            const double nearSeam = 1.0 - smoothstep(0.0, 10.0, std::min(px, py));
            const double r =
                smoothstep(1.0 - rust, 1.2 - rust, 0.5 + 0.5 * c.fbm(x, y, 4.0, 5, 3) + 0.25 * nearSeam);
            base = mix(base, scaled(rustColour, 0.8 + 0.4 * c.fbm(x, y, 16.0, 2, 4)), r);
        }
        if (emblem) {
            const double dx = px - pw / 2.0;
            const double dy = py - ph / 2.0;
            const double d = std::hypot(dx, dy);
            const double radius = std::min(pw, ph) * 0.3;
            const double ring = d - radius;
            if (std::fabs(ring) < 3.0) {
                // A raised ring: bright on its top-left flank, dark on the other.
                const double lit = -(dx + dy) / std::max(1.0, d) * (ring < 0.0 ? -1.0 : 1.0);
                shade *= 1.0 + 0.3 * lit * (1.0 - std::fabs(ring) / 3.0);
            }
        }
        if (rivet > 0.0) {
            const double inset = std::max(4.0, rivet + 3.0);
            for (double rx : {inset, pw / 2.0, pw - inset}) {
                for (double ry : {inset, ph / 2.0, ph - inset}) {
                    if (rx == pw / 2.0 && ry == ph / 2.0) {
                        continue;
                    }
                    const double dx = (px - rx) / rivet;
                    const double dy = (py - ry) / rivet;
                    const double d2 = dx * dx + dy * dy;
                    if (d2 < 1.0) {
                        const double nz = std::sqrt(1.0 - d2);
                        const double light = (-0.55 * dx - 0.55 * dy + 0.63 * nz);
                        shade = 0.55 + 0.75 * std::max(0.0, light);
                    } else if (d2 < 1.8) {
                        shade *= 0.8; // the shadow ring around the rivet head
                    }
                }
            }
        }
        c.put(x, y, scaled(base, shade));
    });
}

// Rippling water that repeats both ways, so it can flow in any direction: long waves colour it
// from deep to shallow and a web of bright caustic lines plays over them. With falls set the
// ripples are drawn out along v into the streaks of falling water.
void water(Ctx& c) {
    const Colour deep = c.params.colour("color", {18, 74, 104});
    const Colour shallow = c.params.colour("color2", {60, 150, 176});
    const Colour foam = c.params.colour("foam_color", {210, 240, 250});
    const double sparkle = c.params.number("sparkle", 0.7);
    const bool falls = c.params.number("falls", 0.0) != 0.0;
    static const int waves[6][2] = {{1, 2}, {2, -1}, {3, 1}, {-1, 3}, {4, 2}, {2, 5}};
    c.each([&](int x, int y) {
        if (falls) {
            const double streak = c.fbm2(x, y, c.w / 6.0, 1.0, 4, 1);
            const double fine = c.fbm2(x, y, c.w / 2.0, 2.0, 3, 2);
            Colour base = mix(deep, shallow, smoothstep(-0.5, 0.6, streak + 0.3 * fine));
            const double white = smoothstep(0.25, 0.6, streak * 0.8 + fine * 0.6);
            c.put(x, y, mix(base, foam, white * sparkle));
            return;
        }
        const double wx = x + 0.5 + 10.0 * c.fbm(x, y, 2.0, 3, 1);
        const double wy = y + 0.5 + 10.0 * c.fbm(x, y, 2.0, 3, 2);
        double sum = 0.0, norm = 0.0, amplitude = 1.0;
        for (int i = 0; i < 6; ++i) {
            const double phase = c.random(i, 0, 3) * 2.0 * Pi;
            sum += amplitude * std::sin(2.0 * Pi * (waves[i][0] * wx / c.w + waves[i][1] * wy / c.h) + phase);
            norm += amplitude;
            amplitude *= 0.72;
        }
        const double n = sum / norm;
        Colour base = mix(deep, shallow, smoothstep(-0.7, 0.8, n));
        // Caustics: the ridges where warped noise crosses zero, thin and bright.
        const double a = std::fabs(c.fbm(wx, wy, 3.0, 3, 4));
        const double b = std::fabs(c.fbm(wx + 37.0, wy + 11.0, 5.0, 2, 5));
        const double caustic = std::pow(1.0 - std::min(1.0, a * 3.2), 6.0) * 0.8 +
                               std::pow(1.0 - std::min(1.0, b * 4.0), 8.0) * 0.5;
        base = mix(base, foam, std::min(1.0, caustic) * sparkle * (0.6 + 0.4 * smoothstep(-0.3, 0.8, n)));
        c.put(x, y, base);
    });
}

// Glowing cracks between dark crusted plates.
void lava(Ctx& c) {
    const std::vector<double> cells = c.params.numbers("cells", {5.0, 5.0});
    const Colour crust = c.params.colour("color", {54, 26, 20});
    const Colour glow = c.params.colour("glow_color", {255, 140, 30});
    const Colour hot = c.params.colour("hot_color", {255, 236, 150});
    const double crack = c.params.number("crack", 5.0);
    c.each([&](int x, int y) {
        const double wx = x + 0.5 + 4.0 * c.fbm(x, y, 4.0, 2, 1);
        const double wy = y + 0.5 + 4.0 * c.fbm(x, y, 4.0, 2, 2);
        const Noise::Cell cell = Noise::cellular(wx, wy, c.w, c.h, int(cells[0]), int(cells[1]), 0.9, c.seed);
        const double border = (cell.second - cell.nearest) * 0.5;
        const double heat = 1.0 - smoothstep(0.0, crack, border);
        Colour base = scaled(crust, 0.8 + 0.4 * c.fbm(x, y, 8.0, 4, 3));
        base = mix(base, glow, smoothstep(0.0, 0.7, heat));
        base = mix(base, hot, smoothstep(0.7, 1.0, heat));
        c.put(x, y, base);
    });
}

// Grass: a mottled ground covered with short blades.
void grass(Ctx& c) {
    const Colour dark = c.params.colour("color", {52, 92, 34});
    const Colour light = c.params.colour("color2", {118, 162, 64});
    const double density = c.params.number("density", 1.0);
    std::vector<Colour> canvas(std::size_t(c.w) * c.h);
    for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) {
            const double n = c.fbm(x, y, 4.0, 5, 1);
            canvas[std::size_t(y) * c.w + x] = scaled(mix(dark, light, 0.35 + 0.35 * n), 0.75);
        }
    }
    SeededRandom random(c.seed * 7u + 3u);
    const int blades = int(c.w * c.h * 0.08 * density);
    for (int i = 0; i < blades; ++i) {
        const double x0 = random.unit() * c.w;
        const double y0 = random.unit() * c.h;
        const double len = 3.0 + random.unit() * 7.0;
        const double lean = (random.unit() - 0.5) * 0.8;
        const double tone = random.unit();
        for (int s = 0; s < int(len); ++s) {
            const double t = s / len;
            const int px = int(wrap(x0 + lean * s, double(c.w)));
            const int py = int(wrap(y0 - s, double(c.h)));
            canvas[std::size_t(py) * c.w + px] = scaled(mix(dark, light, 0.3 + 0.7 * tone), 0.7 + 0.5 * t);
        }
    }
    c.each([&](int x, int y) { c.put(x, y, canvas[std::size_t(y) * c.w + x]); });
}

// Two colours mixed by fractal noise.
void noise(Ctx& c) {
    const Colour colour = c.params.colour("color", {128, 128, 128});
    const Colour colour2 = c.params.colour("color2", {96, 96, 96});
    const double cells = c.params.number("cells", 4.0);
    const int octaves = c.params.integer("octaves", 5);
    const double contrast = c.params.number("contrast", 1.0);
    c.each([&](int x, int y) {
        const double n = std::clamp(0.5 + 0.5 * contrast * c.fbm(x, y, cells, octaves, 1), 0.0, 1.0);
        c.put(x, y, mix(colour, colour2, n));
    });
}

void solid(Ctx& c) {
    const Colour colour = c.params.colour("color", {0, 0, 0});
    c.each([&](int x, int y) { c.put(x, y, colour); });
}

// The colour of flames and embers at a heat of 0 (soot) to 1 (white hot).
Colour fireRamp(double heat) {
    static const double stops[6] = {0.0, 0.22, 0.42, 0.62, 0.82, 1.0};
    static const Colour colours[6] = {{18, 8, 6},     {96, 14, 4},    {200, 48, 6},
                                      {250, 120, 20}, {255, 200, 70}, {255, 246, 200}};
    heat = std::clamp(heat, 0.0, 1.0);
    for (int i = 1; i < 6; ++i) {
        if (heat <= stops[i]) {
            return mix(colours[i - 1], colours[i], (heat - stops[i - 1]) / (stops[i] - stops[i - 1]));
        }
    }
    return colours[5];
}

// Flames rising over embers; the frames of a flip-book scroll the noise up by whole periods, so
// the last frame leads back into the first.
void fire(Ctx& c) {
    const double intensity = c.params.number("intensity", 1.0);
    const double embers = c.params.number("embers", 1.0);
    const int frames = std::max(1, c.request.frames);
    const double offset = double(c.request.frame) * c.h / frames;
    c.each([&](int x, int y) {
        const double up = 1.0 - (y + 0.5) / c.h; // 0 at the bottom row, 1 at the top
        const double n = c.fbm2(x, y + offset, c.w / 16.0, c.h / 16.0, 5, 1);
        const double n2 = c.fbm2(x, y + 2.0 * offset, c.w / 8.0, c.h / 8.0, 3, 2);
        const double column = 0.55 + 0.45 * std::sin(2.0 * Pi * (3.0 * x / c.w) + 2.0 * n2);
        double heat = std::pow(std::max(0.0, 1.0 - up * 1.15), 1.4) * (0.7 + 0.9 * n) * (0.6 + 0.5 * column);
        heat = heat * intensity + 0.25 * n2 - 0.08;
        if (up < 0.12) {
            const double glow = embers * (0.55 + 0.45 * c.fbm(x, y, c.w / 6.0, 3, 3)) * (1.0 - up / 0.12);
            heat = std::max(heat, glow * 0.85);
        }
        c.put(x, y, fireRamp(heat));
    });
}

// One face of the sky box: each texel is coloured by its direction from the centre of the cube,
// so the six faces meet without seams. Faces are numbered as the engine builds the cube.
void sky(Ctx& c) {
    const Colour zenith = c.params.colour("zenith", {52, 112, 206});
    const Colour horizon = c.params.colour("horizon", {186, 210, 236});
    const Colour ground = c.params.colour("ground", {92, 96, 88});
    const Colour sunColour = c.params.colour("sun_color", {255, 244, 214});
    const Colour cloudColour = c.params.colour("cloud_color", {252, 252, 255});
    const std::vector<double> sun =
        c.params.numbers("sun", {243.0, 40.0}); // azimuth from +z towards +x, elevation
    const double cover = c.params.number("clouds", 0.5);
    const double cloudScale = c.params.number("cloud_scale", 1.0);
    static const double corners[6][4][3] = {{{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
                                            {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
                                            {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
                                            {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
                                            {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},
                                            {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}}};
    const int face = ((c.request.frame % 6) + 6) % 6;
    const double az = sun[0] * Pi / 180.0;
    const double el = sun[1] * Pi / 180.0;
    const V3 sunDir{std::sin(az) * std::cos(el), std::sin(el), std::cos(az) * std::cos(el)};
    const double* a = corners[face][0];
    const double* b = corners[face][1];
    const double* d = corners[face][3];
    c.each([&](int x, int y) {
        const double u = (x + 0.5) / c.w;
        const double v = (y + 0.5) / c.h;
        const V3 dir = normalized(V3{a[0] + u * (b[0] - a[0]) + v * (d[0] - a[0]),
                                     a[1] + u * (b[1] - a[1]) + v * (d[1] - a[1]),
                                     a[2] + u * (b[2] - a[2]) + v * (d[2] - a[2])});
        const double elevation = std::asin(std::clamp(dir.y, -1.0, 1.0));
        Colour colour;
        if (elevation >= 0.0) {
            colour = mix(horizon, zenith, std::pow(elevation / (Pi / 2.0), 0.55));
        } else {
            colour = mix(horizon, ground, smoothstep(0.0, 0.12, -elevation));
        }
        const double cosSun = std::clamp(dot(dir, sunDir), -1.0, 1.0);
        const double angle = std::acos(cosSun);
        const double halo = std::exp(-angle * 5.0) * 0.55 + std::exp(-angle * 40.0) * 0.6;
        colour = mix(colour, sunColour, std::min(1.0, halo));
        if (elevation > 0.005 && cover > 0.0) {
            // Clouds on a plane overhead, thinning towards the horizon.
            const double k = 900.0 * cloudScale / (dir.y + 0.12);
            const double px = dir.x * k + 5000.0;
            const double pz = dir.z * k + 5000.0;
            const double n =
                Noise::fractal(px, pz, 10000, 10000, 10000.0 / 700.0, 6, 0.55, c.seed * 31u + 5u);
            const double n2 =
                Noise::fractal(px, pz, 10000, 10000, 10000.0 / 180.0, 3, 0.5, c.seed * 31u + 9u);
            const double density = smoothstep(1.0 - cover - 0.08, 1.0 - cover + 0.22, 0.5 + 0.9 * n);
            const double fade = smoothstep(0.0, 0.25, elevation);
            // Thick parts are a little grey underneath; near the sun the clouds glow.
            const double lit = 0.8 + 0.2 * (1.0 - density) + 0.12 * n2 + 0.3 * std::exp(-angle * 3.0);
            colour = mix(colour, scaled(cloudColour, std::min(1.0, lit)), density * fade * 0.95);
        }
        c.put(x, y, colour);
    });
}

// A door leaf: vertical boards held by iron bands with studs, in a darker frame.
void door(Ctx& c) {
    const Colour wood = c.params.colour("color", {132, 84, 46});
    const Colour wood2 = c.params.colour("color2", {86, 50, 24});
    const Colour iron = c.params.colour("iron_color", {58, 58, 62});
    const double board = std::max(4.0, c.params.number("board", 32.0));
    const double frame = c.params.number("frame", 6.0);
    const std::vector<double> bands = c.params.numbers("bands", {0.2, 0.8});
    const double bandWidth = c.params.number("band_width", 10.0);
    c.each([&](int x, int y) {
        const double xf = x + 0.5;
        const double yf = y + 0.5;
        const int col = int(std::floor(xf / board));
        const double lx = xf - col * board;
        const double g = c.fbm2(x, y, c.w / 12.0, 1.0, 4, 1);
        const double rings =
            0.5 + 0.5 * std::sin((lx / board * 2.0 + g * 5.0 + c.random(col, 0, 2) * 6.0) * Pi);
        Colour base = mix(wood, wood2, std::pow(rings, 2.0) * 0.7);
        base = scaled(base, 1.0 + 0.12 * (2.0 * c.random(col, 0, 3) - 1.0));
        double shade = lx < 1.5 ? 0.5 : bevel(lx - 1.5, board - lx, 4.0, 4.0, 1.5);
        const double edge = std::min({xf, yf, c.w - xf, c.h - yf});
        if (edge < frame) {
            base = scaled(wood2, 0.8 + 0.2 * g);
            shade = bevel(xf, c.w - xf, yf, c.h - yf, frame) * (edge < 1.0 ? 0.6 : 1.0);
        }
        for (double band : bands) {
            const double centre = band * c.h;
            const double dy = std::fabs(yf - centre);
            if (dy < bandWidth / 2.0 && edge >= frame * 0.5) {
                base = scaled(iron, 1.0 + 0.15 * c.fbm(x, y, c.w / 4.0, 3, 4));
                shade =
                    bevel(4.0, 4.0, yf - (centre - bandWidth / 2.0), (centre + bandWidth / 2.0) - yf, 2.0);
                // Studs along the band.
                const double sx = wrap(xf, 16.0) - 8.0;
                const double d2 = (sx * sx + (yf - centre) * (yf - centre)) / 6.0;
                if (d2 < 1.0) {
                    const double nz = std::sqrt(1.0 - d2);
                    shade = 0.6 + 0.8 * std::max(0.0, -0.4 * sx / 2.5 - 0.4 * (yf - centre) / 2.5 + 0.7 * nz);
                }
            }
        }
        c.put(x, y, scaled(base, shade));
    });
}

// An iron grille (a portcullis): bars with rivets where they cross, spikes along the bottom.
// The spaces between the bars are transparent.
void grille(Ctx& c) {
    const Colour iron = c.params.colour("color", {70, 68, 66});
    const Colour rustColour = c.params.colour("rust_color", {110, 62, 34});
    const double spacing = std::max(8.0, c.params.number("spacing", 32.0));
    const double bar = c.params.number("bar", 6.0);
    const double rust = c.params.number("rust", 0.3);
    const bool spikes = c.params.number("spikes", 1.0) != 0.0;
    c.each([&](int x, int y) {
        const double xf = x + 0.5;
        const double yf = y + 0.5;
        const double vx =
            wrap(xf - spacing / 2.0, spacing) - spacing / 2.0; // across the nearest vertical bar
        const double hy = wrap(yf - spacing / 2.0, spacing) - spacing / 2.0;
        const bool lastRow = spikes && yf > c.h - spacing / 2.0 - bar / 2.0;
        bool vertical = std::fabs(vx) < bar / 2.0;
        if (vertical && lastRow) {
            // The bar narrows to a point below the last cross bar.
            const double tip = (c.h - yf) / (spacing / 2.0 - bar / 2.0);
            vertical = std::fabs(vx) < bar / 2.0 * std::clamp(tip, 0.0, 1.0);
        }
        const bool horizontal = std::fabs(hy) < bar / 2.0 * 0.8 && !lastRow;
        if (!vertical && !horizontal) {
            c.put(x, y, Colour{0, 0, 0}, 0.0);
            return;
        }
        const double across = vertical ? vx / (bar / 2.0) : hy / (bar / 2.0 * 0.8);
        double shade = 1.0 + 0.35 * (-across) - 0.25 * across * across;
        if (vertical && horizontal) {
            shade = 1.25 - 0.3 * std::hypot(vx, hy) / bar;
        }
        Colour base = scaled(iron, 1.0 + 0.15 * c.fbm(x, y, c.w / 8.0, 3, 1));
        base = mix(base, rustColour, rust * smoothstep(0.0, 0.6, c.fbm(x, y, c.w / 16.0, 4, 2) + 0.2));
        c.put(x, y, scaled(base, shade));
    });
}

// A window: a frame around leaded diamond panes, or bars; the panes are transparent.
void window(Ctx& c) {
    const Colour lead = c.params.colour("color", {52, 52, 58});
    const Colour frameColour = c.params.colour("frame_color", {96, 70, 44});
    const std::string pattern = c.params.text("pattern", "diamond");
    const double cell = std::max(6.0, c.params.number("cell", 24.0));
    const double bar = c.params.number("bar", 2.5);
    const double frame = c.params.number("frame", 8.0);
    c.each([&](int x, int y) {
        const double xf = x + 0.5;
        const double yf = y + 0.5;
        const double edge = std::min({xf, yf, c.w - xf, c.h - yf});
        if (edge < frame) {
            const double shade = bevel(xf, c.w - xf, yf, c.h - yf, frame * 0.6) * (edge < 1.0 ? 0.6 : 1.0);
            c.put(x, y, scaled(frameColour, shade * (1.0 + 0.1 * c.fbm2(x, y, 2.0, c.h / 6.0, 3, 1))));
            return;
        }
        double distance = 0.0;
        if (pattern == "bars") {
            distance = std::fabs(wrap(xf - frame + cell / 2.0, cell) - cell / 2.0);
        } else if (pattern == "grid") {
            distance = std::min(std::fabs(wrap(xf - frame + cell / 2.0, cell) - cell / 2.0),
                                std::fabs(wrap(yf - frame + cell / 2.0, cell) - cell / 2.0));
        } else {
            const double a = wrap(xf + yf, cell) - cell / 2.0;
            const double b = wrap(xf - yf, cell) - cell / 2.0;
            distance =
                std::min(std::fabs(std::fabs(a) - cell / 2.0), std::fabs(std::fabs(b) - cell / 2.0)) * 0.7071;
        }
        if (distance > bar / 2.0) {
            c.put(x, y, Colour{0, 0, 0}, 0.0);
            return;
        }
        c.put(x, y, scaled(lead, 1.25 - 0.5 * distance / (bar / 2.0)));
    });
}

// A hanging banner: cloth with a border, a round emblem and a swallow-tailed lower edge; the cut
// away part of the tail is transparent.
void banner(Ctx& c) {
    const Colour cloth = c.params.colour("color", {150, 24, 30});
    const Colour trim = c.params.colour("trim_color", {222, 178, 70});
    const double border = c.params.number("border", 6.0);
    const double tail = c.params.number("tail", 0.18); // depth of the tail's notch, a share of the height
    c.each([&](int x, int y) {
        const double xf = x + 0.5, yf = y + 0.5;
        const double u = xf / c.w;
        const double notch = c.h * (1.0 - tail * (1.0 - std::fabs(2.0 * u - 1.0)));
        if (yf > notch) {
            c.put(x, y, Colour{0, 0, 0}, 0.0);
            return;
        }
        // Folds: soft vertical shading, and the weave.
        const double fold =
            0.88 + 0.12 * std::sin(2.0 * Pi * 3.0 * u + 1.3) + 0.05 * c.fbm2(x, y, 3.0, 1.0, 2, 1);
        const double weave =
            1.0 + 0.06 * ((x + y) % 2 == 0 ? 1.0 : -1.0) + 0.05 * c.fbm(x, y, c.w / 4.0, 2, 2);
        Colour colour = cloth;
        const double edge = std::min({xf, c.w - xf, yf, notch - yf});
        if (edge < border && edge > border * 0.35) {
            colour = trim;
        }
        const double cx = c.w / 2.0, cy = c.h * 0.38;
        const double r = std::hypot(xf - cx, yf - cy);
        const double radius = c.w * 0.3;
        if (std::fabs(r - radius) < 2.5 || r < radius * 0.45) {
            colour = trim;
        }
        // A diamond inside the ring.
        if (std::fabs(xf - cx) + std::fabs(yf - cy) < radius * 0.8 && r > radius * 0.45 && r < radius - 4.0) {
            colour = mix(cloth, trim, 0.55);
        }
        c.put(x, y, scaled(colour, fold * weave));
    });
}

using Generator = void (*)(Ctx&);

const std::map<std::string, Generator>& table() {
    static const std::map<std::string, Generator> generators = {{"banner", banner},
                                                                {"bricks", bricks},
                                                                {"door", door},
                                                                {"fire", fire},
                                                                {"flagstones", flagstones},
                                                                {"grass", grass},
                                                                {"grille", grille},
                                                                {"lava", lava},
                                                                {"marble", marble},
                                                                {"metal", metal},
                                                                {"noise", noise},
                                                                {"planks", planks},
                                                                {"sky", sky},
                                                                {"solid", solid},
                                                                {"tiles", tiles},
                                                                {"water", water},
                                                                {"window", window}};
    return generators;
}

} // namespace

std::vector<std::string> TextureGenerators::names() {
    return GeneratorTable::names(table());
}

bool TextureGenerators::generate(const Request& request, GeneratorParams& params, Picture& out,
                                 std::string* error) {
    return GeneratorTable::run(table(), "texture", request, params, out, error);
}

} // namespace quarnel::mapc
