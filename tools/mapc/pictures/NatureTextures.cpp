/*
 * Paints water, lava, grass, plain noise, flat colour, fire and the faces of a sky box. Most
 * painters turn noise or waves into a number from 0 to 1 and use it to mix colours, one
 * independent texel at a time. Grass differs: it draws overlapping blades into its own buffer and
 * copies that to the canvas at the end. Fire and sky also read the request's frame, fire as a step
 * in its loop and sky as the face to paint. Repeating textures rely on whole wave counts, periodic
 * noise and wrapped coordinates, so a change to any of these can open a seam.
 */
#include "mapc/pictures/NatureTextures.h"

#include "base/PortableMath.h"
#include "mapc/core/Geometry.h"
#include "mapc/pictures/SeededRandom.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace quarnel::mapc {
namespace {

// The colour of flames and embers at a heat of 0 (soot) to 1 (white hot).
Colour fireRamp(double heat) {
    static const double stops[6] = {0.0, 0.22, 0.42, 0.62, 0.82, 1.0};
    static const Colour colours[6] = {{18, 8, 6},     {96, 14, 4},    {200, 48, 6},
                                      {250, 120, 20}, {255, 200, 70}, {255, 246, 200}};
    // Keeps the search inside the stops, so callers may pass heats below 0 or above 1.
    heat = std::clamp(heat, 0.0, 1.0);
    for (int i = 1; i < 6; ++i) {
        if (heat <= stops[i]) {
            // A heat of 0.32 lies halfway between 0.22 and 0.42 and gives an even mix of the
            // second and third colours. The stops must rise strictly, or this would divide by
            // zero.
            return mix(colours[i - 1], colours[i], (heat - stops[i - 1]) / (stops[i] - stops[i - 1]));
        }
    }
    return colours[5];
}

} // namespace

// Rippling water that repeats both ways, so it can flow in any direction: long waves colour it
// from deep to shallow and a web of bright caustic lines plays over them. With falls set the
// ripples are drawn out along v into the streaks of falling water.
void NatureTextures::water(TextureCanvas& c) {
    const Colour deep = c.params.colour("color", {18, 74, 104});
    const Colour shallow = c.params.colour("color2", {60, 150, 176});
    const Colour foam = c.params.colour("foam_color", {210, 240, 250});
    const double sparkle = c.params.number("sparkle", 0.7, 0.0, 1.0);
    const bool falls = c.params.integer("falls", 0, 0, 1) != 0;
    // Whole cycles across the width and height for each wave; a fraction would break the repeat at
    // the edges.
    static const int waves[6][2] = {{1, 2}, {2, -1}, {3, 1}, {-1, 3}, {4, 2}, {2, 5}};
    c.each([&](int x, int y) {
        if (falls) {
            // Many noise cells across and one or two down make the long vertical streaks.
            const double streak = c.fbm2(x, y, c.w / 6.0, 1.0, 4, 1);
            const double fine = c.fbm2(x, y, c.w / 2.0, 2.0, 3, 2);
            Colour base = mix(deep, shallow, smoothstep(-0.5, 0.6, streak + 0.3 * fine));
            const double white = smoothstep(0.25, 0.6, streak * 0.8 + fine * 0.6);
            c.put(x, y, mix(base, foam, white * sparkle));
            return;
        }
        // Bends the coordinates by noise so that the waves lose their straight crests. The shift
        // is in texels.
        const double wx = x + 0.5 + 10.0 * c.fbm(x, y, 2.0, 3, 1);
        const double wy = y + 0.5 + 10.0 * c.fbm(x, y, 2.0, 3, 2);
        double sum = 0.0, norm = 0.0, amplitude = 1.0;
        for (int i = 0; i < 6; ++i) {
            // The phase depends on the wave and not on the texel, so each wave stays continuous
            // over the picture.
            const double phase = c.random(i, 0, 3) * 2.0 * Pi;
            sum += amplitude * PortableMath::sin(2.0 * Pi * (waves[i][0] * wx / c.w + waves[i][1] * wy / c.h) + phase);
            norm += amplitude;
            amplitude *= 0.72;
        }
        // Dividing by the summed amplitudes, about 3.07 for six waves, brings the result back to
        // -1 to 1.
        const double n = sum / norm;
        Colour base = mix(deep, shallow, smoothstep(-0.7, 0.8, n));
        // Caustics: the ridges where warped noise crosses zero, thin and bright.
        const double a = std::fabs(c.fbm(wx, wy, 3.0, 3, 4));
        // The offsets and the different cell count give a second web that does not follow the
        // first.
        const double b = std::fabs(c.fbm(wx + 37.0, wy + 11.0, 5.0, 2, 5));
        // The high powers leave only thin lines: the first web is gone once a reaches 0.3125, and
        // at a 0.05 it still adds about 0.28.
        const double caustic = PortableMath::pow(1.0 - std::min(1.0, a * 3.2), 6.0) * 0.8 +
                               PortableMath::pow(1.0 - std::min(1.0, b * 4.0), 8.0) * 0.5;
        base = mix(base, foam, std::min(1.0, caustic) * sparkle * (0.6 + 0.4 * smoothstep(-0.3, 0.8, n)));
        c.put(x, y, base);
    });
}

// Glowing cracks between dark crusted plates.
void NatureTextures::lava(TextureCanvas& c) {
    const std::vector<double> cells = c.params.numbers("cells", {5.0, 5.0}, 1.0, 256.0);
    const Colour crust = c.params.colour("color", {54, 26, 20});
    const Colour glow = c.params.colour("glow_color", {255, 140, 30});
    const Colour hot = c.params.colour("hot_color", {255, 236, 150});
    const double crack = c.params.number("crack", 5.0, 0.5, 64.0);
    c.each([&](int x, int y) {
        const double wx = x + 0.5 + 4.0 * c.fbm(x, y, 4.0, 2, 1);
        const double wy = y + 0.5 + 4.0 * c.fbm(x, y, 4.0, 2, 2);
        // The cell counts are cut to whole numbers, so 5.7 counts as 5; the lower limit of 1 keeps
        // them above zero.
        const Noise::Cell cell = Noise::cellular(wx, wy, c.w, c.h, int(cells[0]), int(cells[1]), 0.9, c.seed);
        // The two nearest points are equally far along the line between two plates, so this is 0
        // there and grows towards a plate's middle.
        const double border = (cell.second - cell.nearest) * 0.5;
        const double heat = 1.0 - smoothstep(0.0, crack, border);
        Colour base = scaled(crust, 0.8 + 0.4 * c.fbm(x, y, 8.0, 4, 3));
        // Two ramps in turn: crust to glow up to a heat of 0.7, then glow to hot. With crack 5, a
        // border of 2.5 gives heat 0.5, which glows but has no hot colour yet.
        base = mix(base, glow, smoothstep(0.0, 0.7, heat));
        base = mix(base, hot, smoothstep(0.7, 1.0, heat));
        c.put(x, y, base);
    });
}

// Grass: a mottled ground covered with short blades.
void NatureTextures::grass(TextureCanvas& c) {
    const Colour dark = c.params.colour("color", {52, 92, 34});
    const Colour light = c.params.colour("color2", {118, 162, 64});
    const double density = c.params.number("density", 1.0, 0.0, 16.0);
    // Blades cross texels in any order and overlap, so they are drawn into this buffer and not
    // straight from c.each.
    std::vector<Colour> canvas(std::size_t(c.w) * c.h);
    for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) {
            const double n = c.fbm(x, y, 4.0, 5, 1);
            canvas[std::size_t(y) * c.w + x] = scaled(mix(dark, light, 0.35 + 0.35 * n), 0.75);
        }
    }
    SeededRandom random(c.seed * 7u + 3u);
    // About 8 blades per 100 texels at density 1: a 64 × 64 canvas gets 327.
    const int blades = int(c.w * c.h * 0.08 * density);
    for (int i = 0; i < blades; ++i) {
        // Each blade takes five numbers from one sequence in this order. Adding, dropping or
        // moving a draw changes all the blades that follow for the same seed.
        const double x0 = random.unit() * c.w;
        const double y0 = random.unit() * c.h;
        const double len = 3.0 + random.unit() * 7.0;
        const double lean = (random.unit() - 0.5) * 0.8;
        const double tone = random.unit();
        for (int s = 0; s < int(len); ++s) {
            const double t = s / len;
            // Wrapping carries a blade over an edge to the opposite side, which keeps the texture
            // repeating and the buffer index in range.
            const int px = int(wrap(x0 + lean * s, double(c.w)));
            const int py = int(wrap(y0 - s, double(c.h)));
            // The blade brightens from 0.7 at the root towards 1.2 at the tip, and later blades
            // cover earlier ones.
            canvas[std::size_t(py) * c.w + px] = scaled(mix(dark, light, 0.3 + 0.7 * tone), 0.7 + 0.5 * t);
        }
    }
    c.each([&](int x, int y) { c.put(x, y, canvas[std::size_t(y) * c.w + x]); });
}

// Two colours mixed by fractal noise.
void NatureTextures::noise(TextureCanvas& c) {
    const Colour colour = c.params.colour("color", {128, 128, 128});
    const Colour colour2 = c.params.colour("color2", {96, 96, 96});
    const double cells = c.params.number("cells", 4.0, 1.0, 4096.0);
    const int octaves = c.params.integer("octaves", 5, 1, 16);
    const double contrast = c.params.number("contrast", 1.0, 0.0, 16.0);
    c.each([&](int x, int y) {
        // Contrast 0 gives an even mix everywhere; high values push most texels to one of the two
        // colours, and the clamp stops the mix from overshooting.
        const double n = std::clamp(0.5 + 0.5 * contrast * c.fbm(x, y, cells, octaves, 1), 0.0, 1.0);
        c.put(x, y, mix(colour, colour2, n));
    });
}

// Uses neither noise nor the seed; without a colour the canvas is black.
void NatureTextures::solid(TextureCanvas& c) {
    const Colour colour = c.params.colour("color", {0, 0, 0});
    c.each([&](int x, int y) { c.put(x, y, colour); });
}

// Flames rising over embers; the frames of a flip-book scroll the noise up by whole periods, so
// the last frame leads back into the first.
void NatureTextures::fire(TextureCanvas& c) {
    const double intensity = c.params.number("intensity", 1.0, 0.0, 4.0);
    const double embers = c.params.number("embers", 1.0, 0.0, 4.0);
    // At least one frame, so the division below cannot be by zero.
    const int frames = std::max(1, c.request.frames);
    // With 8 frames and a height of 64 the noise moves 8 texels per frame, so a ninth frame would
    // be shifted by 64 and match the first.
    const double offset = double(c.request.frame) * c.h / frames;
    c.each([&](int x, int y) {
        const double up = 1.0 - (y + 0.5) / c.h; // 0 at the bottom row, 1 at the top
        const double n = c.fbm2(x, y + offset, c.w / 16.0, c.h / 16.0, 5, 1);
        // Moves twice as fast as the main noise, yet still covers a whole number of periods, two,
        // over the loop.
        const double n2 = c.fbm2(x, y + 2.0 * offset, c.w / 8.0, c.h / 8.0, 3, 2);
        const double column = 0.55 + 0.45 * PortableMath::sin(2.0 * Pi * (3.0 * x / c.w) + 2.0 * n2);
        // The max stops the power from getting a negative base, which would give NaN with the
        // exponent 1.4. This term is 0 from about 87 percent of the height upwards.
        double heat = PortableMath::pow(std::max(0.0, 1.0 - up * 1.15), 1.4) * (0.7 + 0.9 * n) * (0.6 + 0.5 * column);
        heat = heat * intensity + 0.25 * n2 - 0.08;
        if (up < 0.12) {
            // No offset is added here, so the embers stay in place while the flames move. They
            // fade to nothing at 12 percent of the height.
            const double glow = embers * (0.55 + 0.45 * c.fbm(x, y, c.w / 6.0, 3, 3)) * (1.0 - up / 0.12);
            // Taking the larger value lets embers brighten the base of a flame but never darken
            // it.
            heat = std::max(heat, glow * 0.85);
        }
        c.put(x, y, fireRamp(heat));
    });
}

// One face of the sky box: each texel is coloured by its direction from the centre of the cube,
// so the six faces meet without seams. Faces are numbered as the engine builds the cube.
void NatureTextures::sky(TextureCanvas& c) {
    const Colour zenith = c.params.colour("zenith", {52, 112, 206});
    const Colour horizon = c.params.colour("horizon", {186, 210, 236});
    const Colour ground = c.params.colour("ground", {92, 96, 88});
    const Colour sunColour = c.params.colour("sun_color", {255, 244, 214});
    const Colour cloudColour = c.params.colour("cloud_color", {252, 252, 255});
    const std::vector<double> sun =
        c.params.numbers("sun", {243.0, 40.0}, -360.0, 360.0); // azimuth from +z towards +x, elevation
    const double cover = c.params.number("clouds", 0.5, 0.0, 1.0);
    const double cloudScale = c.params.number("cloud_scale", 1.0, 0.0, 100.0);
    // Corners run around the face from the texture's top left: entry 1 is top right and entry 3
    // bottom left. The loop spans the face with those three, so entry 2 is not read.
    static const double corners[6][4][3] = {{{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
                                            {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
                                            {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
                                            {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
                                            {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},
                                            {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}}};
    // The second remainder makes negative frames valid too: -1 becomes face 5.
    const int face = ((c.request.frame % 6) + 6) % 6;
    const double az = sun[0] * Pi / 180.0;
    const double el = sun[1] * Pi / 180.0;
    // Azimuth 0 points along +z and 90 degrees along +x; the elevation tilts the direction towards
    // +y.
    const V3 sunDir{PortableMath::sin(az) * PortableMath::cos(el), PortableMath::sin(el), PortableMath::cos(az) * PortableMath::cos(el)};
    const double* a = corners[face][0];
    const double* b = corners[face][1];
    const double* d = corners[face][3];
    c.each([&](int x, int y) {
        const double u = (x + 0.5) / c.w;
        const double v = (y + 0.5) / c.h;
        // The middle of face 1 works out as (0, 0, 1), straight along +z.
        const V3 dir = normalized(V3{a[0] + u * (b[0] - a[0]) + v * (d[0] - a[0]),
                                     a[1] + u * (b[1] - a[1]) + v * (d[1] - a[1]),
                                     a[2] + u * (b[2] - a[2]) + v * (d[2] - a[2])});
        // Rounding can push a unit vector's part just past 1, where asin has no value; the same
        // holds for acos below.
        const double elevation = PortableMath::asin(std::clamp(dir.y, -1.0, 1.0));
        Colour colour;
        if (elevation >= 0.0) {
            // The exponent below 1 makes the blue set in quickly: at 45 degrees the mix is already
            // about 68 percent zenith.
            colour = mix(horizon, zenith, PortableMath::pow(elevation / (Pi / 2.0), 0.55));
        } else {
            // Both branches give the plain horizon colour at elevation 0, so no line shows there.
            // The ground colour is complete about 7 degrees below.
            colour = mix(horizon, ground, smoothstep(0.0, 0.12, -elevation));
        }
        const double cosSun = std::clamp(dot(dir, sunDir), -1.0, 1.0);
        const double angle = PortableMath::acos(cosSun);
        // A wide glow plus a tight disc. At the sun itself they add up to 1.15, which is why the
        // mix is capped at 1; at 0.1 radians about 0.34 is left.
        const double halo = PortableMath::exp(-angle * 5.0) * 0.55 + PortableMath::exp(-angle * 40.0) * 0.6;
        colour = mix(colour, sunColour, std::min(1.0, halo));
        if (elevation > 0.005 && cover > 0.0) {
            // Clouds on a plane overhead, thinning towards the horizon.
            const double k = 900.0 * cloudScale / (dir.y + 0.12);
            const double px = dir.x * k + 5000.0;
            const double pz = dir.z * k + 5000.0;
            // Sampled by direction and with a seed that ignores the face, so clouds run on across
            // the cube's edges.
            const double n =
                Noise::fractal(px, pz, 10000, 10000, 10000.0 / 700.0, 6, 0.55, c.seed * 31u + 5u);
            const double n2 =
                Noise::fractal(px, pz, 10000, 10000, 10000.0 / 180.0, 3, 0.5, c.seed * 31u + 9u);
            // More cover lowers the threshold: at 0.5 clouds begin where the noise term passes
            // 0.42 and are full at 0.72.
            const double density = smoothstep(1.0 - cover - 0.08, 1.0 - cover + 0.22, 0.5 + 0.9 * n);
            const double fade = smoothstep(0.0, 0.25, elevation);
            // Thick parts are a little grey underneath; near the sun the clouds glow.
            const double lit = 0.8 + 0.2 * (1.0 - density) + 0.12 * n2 + 0.3 * PortableMath::exp(-angle * 3.0);
            colour = mix(colour, scaled(cloudColour, std::min(1.0, lit)), density * fade * 0.95);
        }
        c.put(x, y, colour);
    });
}

} // namespace quarnel::mapc
