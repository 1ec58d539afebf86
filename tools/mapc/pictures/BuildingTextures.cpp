/*
 * Paints walls, floors, wood and metal by formula. Each generator first reads its settings from
 * c.params, with a default and a range for the numbers, and then gives c.each a function that
 * works out one pixel: which brick, stone, board or panel it falls in, whether it is joint or
 * face, and its colour times shading factors, stored by a single c.put. No pixel depends on
 * another, so nothing is carried over between calls. Within a generator each c.random, c.fbm and
 * c.fbm2 call has its own last number; changing one changes the picture.
 */
#include "mapc/pictures/BuildingTextures.h"

#include "base/PortableMath.h"
#include "mapc/core/Geometry.h"
#include "mapc/pictures/SeededRandom.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace quarnel::mapc {

// Bricks and dressed stone blocks in staggered courses.
void BuildingTextures::bricks(TextureCanvas& c) {
    // Both entries are read below, so this relies on numbers returning two values.
    const std::vector<double> size = c.params.numbers("brick", {32.0, 16.0}, 1.0, 4096.0);
    const double mortar = c.params.number("mortar", 2.0, 0.0, 64.0);
    const double stagger = c.params.number("stagger", 0.5, 0.0, 1.0);
    const double variation = c.params.number("variation", 0.16, 0.0, 1.0);
    const double roughness = c.params.number("roughness", 0.12, 0.0, 1.0);
    const double wear = c.params.number("wear", 0.6, 0.0, 1.0);
    const double bevelWidth = c.params.number("bevel", 2.0, 0.0, 64.0);
    const double dirt = c.params.number("dirt", 0.25, 0.0, 1.0);
    const double random = c.params.number("random", 0.0, 0.0, 1.0);
    const Colour colour = c.params.colour("color", {156, 80, 56});
    const Colour mortarColour = c.params.colour("mortar_color", {168, 160, 146});
    // Rounds to a whole number of bricks and then stretches them to fit: 256 pixels with 30 pixel
    // bricks give 9 columns of about 28.4 pixels, so no cut brick is left at the border.
    const int cols = std::max(1, int(std::lround(c.w / std::max(1.0, size[0]))));
    const int rows = std::max(1, int(std::lround(c.h / std::max(1.0, size[1]))));
    const double bw = double(c.w) / cols;
    const double bh = double(c.h) / rows;
    // Joint k of a course sits at k × bw, moved by up to a third of a brick when random is set.
    auto joint = [&](int row, int k) {
        // Joints k and k + cols get the same random move, so a course continues across the
        // texture's border. Joint 0 is never moved and anchors the course there.
        const int kk = ((k % cols) + cols) % cols;
        const double base = k * bw;
        if (random <= 0.0 || kk == 0) {
            return base;
        }
        // With bw = 32 and random = 1 a joint moves by at most 10.56 pixels, so neighbours stay at
        // least 10.88 apart and never swap places, which the search below needs.
        return base + (c.random(kk, row, 11) - 0.5) * 0.66 * random * bw;
    };
    c.each([&](int x, int y) {
        const int row = int(std::floor(y / bh));
        const double ly = y + 0.5 - row * bh;
        // Only the fraction of a brick counts: with stagger 0.25, row 6 gives 1.5 and so a shift
        // of half a brick.
        const double shift = (row * stagger - std::floor(row * stagger)) * bw;
        const double xs = wrap(x + 0.5 + shift, double(c.w));
        // This guess assumes evenly spaced joints; the two loops correct it when a moved joint
        // lies between the guess and xs.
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
        // Only negative values have an effect, where edge is computed: with wear 0.6 and noise
        // -0.6, chip is -0.15 and the mortar eats 0.24 pixels further into the brick.
        const double chip = wear * (c.fbm(x, y, c.w / 6.0, 3, 1) + 0.35);
        // Each brick gives up half the mortar on every side, so two neighbours together leave one
        // full joint. Negative distances lie in the mortar.
        const double left = lx - mortar / 2.0;
        const double right = (x1 - x0) - lx - mortar / 2.0;
        const double top = ly - mortar / 2.0;
        const double bottom = bh - ly - mortar / 2.0;
        const double edge = std::min({left, right, top, bottom}) + std::min(0.0, chip) * 1.6;
        // Computed before the mortar branch because both surfaces use it, which lets stains run
        // across the joints. At the default dirt of 0.25 it darkens to no less than 0.75.
        const double grime = 1.0 - dirt * smoothstep(-0.15, 0.55, c.fbm(x, y, 2.0, 4, 2));
        if (edge < 0.0) {
            // Mortar: rough, and shadowed just under the course above.
            const double shade =
                0.78 + 0.22 * c.fbm(x, y, c.w / 3.0, 3, 3) - 0.12 * smoothstep(0.0, mortar, mortar - ly);
            c.put(x, y, scaled(mortarColour, shade * grime));
            return;
        }
        // Drawn per brick, not per pixel: at variation 0.16 the brightness runs from 0.84 to 1.16,
        // and tint moves red and blue in opposite directions for warmer or cooler bricks.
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
void BuildingTextures::flagstones(TextureCanvas& c) {
    const std::vector<double> cells = c.params.numbers("cells", {4.0, 4.0}, 1.0, 256.0);
    const double gap = c.params.number("gap", 3.0, 0.0, 64.0);
    const double jitter = c.params.number("jitter", 0.8, 0.0, 1.0);
    const double variation = c.params.number("variation", 0.14, 0.0, 1.0);
    const double roughness = c.params.number("roughness", 0.14, 0.0, 1.0);
    const double warp = c.params.number("warp", 3.0, 0.0, 64.0);
    const Colour colour = c.params.colour("color", {150, 146, 136});
    const Colour gapColour = c.params.colour("gap_color", {70, 64, 52});
    const Colour moss = c.params.colour("moss_color", {70, 90, 40});
    const double mossAmount = c.params.number("moss", 0.3, 0.0, 1.0);
    // Fractions are cut off, so 4.9 cells count as 4; at least one cell remains in each direction.
    const int cx = std::max(1, int(cells[0]));
    const int cy = std::max(1, int(cells[1]));
    c.each([&](int x, int y) {
        // Bending the sample position by noise before the cell lookup makes the stone outlines
        // wavy; warp is the strength in pixels.
        const double wx = x + 0.5 + warp * c.fbm(x, y, c.w / 32.0, 2, 1);
        const double wy = y + 0.5 + warp * c.fbm(x, y, c.w / 32.0, 2, 2);
        const Noise::Cell cell = Noise::cellular(wx, wy, c.w, c.h, cx, cy, jitter, c.seed);
        // Half the difference of the two distances is zero midway between two stones and grows
        // inwards. With gap 3, distances 10 and 18 give 2.5, which is stone; 10 and 12 give -0.5,
        // which is gap.
        const double border = (cell.second - cell.nearest) * 0.5 - gap / 2.0;
        if (border < 0.0) {
            const double m = mossAmount * smoothstep(-0.2, 0.4, c.fbm(x, y, 4.0, 3, 3));
            const Colour earth = mix(gapColour, moss, m);
            c.put(x, y, scaled(earth, 0.8 + 0.3 * c.fbm(x, y, c.w / 4.0, 2, 4)));
            return;
        }
        // The low 16 bits of the id set the brightness and the bits above them the tint, so the
        // two vary separately yet stay constant over a stone.
        const double k = 1.0 + variation * (2.0 * double(cell.id & 0xFFFF) / 65535.0 - 1.0);
        const double tint = 0.04 * (2.0 * double(cell.id >> 16) / 65535.0 - 1.0);
        Colour base{colour.r * (k + tint), colour.g * k, colour.b * (k - tint)};
        // Rounded edges catch the light on the side facing the top left.
        const double dx = (wx - cell.centreX) / std::max(1.0, cell.nearest);
        // The lower bound of 1 avoids dividing by zero at a stone's centre.
        const double dy = (wy - cell.centreY) / std::max(1.0, cell.nearest);
        const double rim = 1.0 - smoothstep(0.0, 4.0, border);
        // The rim is only ever darkened, less towards the top left: the factor at the very edge is
        // about 0.96 there and about 0.60 at the bottom right, and it returns to 1 four pixels
        // inwards.
        const double light = 1.0 - rim * (0.22 + 0.18 * (dx + dy) * 0.7);
        const double grain =
            1.0 + roughness * (c.fbm(x, y, c.w / 4.0, 4, 5) * 1.3 + (c.random(x, y, 6) - 0.5) * 0.4);
        c.put(x, y, scaled(base, light * grain));
    });
}

// Polished floor tiles, plain or chequered, with marble veins.
void BuildingTextures::tiles(TextureCanvas& c) {
    const double tile = c.params.number("tile", 64.0, 4.0, 4096.0);
    const double grout = c.params.number("grout", 1.5, 0.0, 64.0);
    const std::string pattern = c.params.text("pattern", "checker");
    const double veins = c.params.number("marble", 0.5, 0.0, 1.0);
    const Colour colour = c.params.colour("color", {216, 208, 192});
    const Colour colour2 = c.params.colour("color2", {60, 58, 66});
    const Colour groutColour = c.params.colour("grout_color", {90, 86, 80});
    const double variation = c.params.number("variation", 0.05, 0.0, 1.0);
    c.each([&](int x, int y) {
        // The tile size is used as given, without rounding to the texture. The pattern therefore
        // meets itself at the border only if a whole number of tiles fits, and an even number for
        // the chequer.
        const int i = int(std::floor((x + 0.5) / tile));
        const int j = int(std::floor((y + 0.5) / tile));
        const double lx = x + 0.5 - i * tile;
        const double ly = y + 0.5 - j * tile;
        // Any pattern other than "checker" gives plain tiles in the first colour.
        const bool dark = pattern == "checker" && ((i + j) % 2 != 0);
        Colour base = dark ? colour2 : colour;
        base = scaled(base, 1.0 + variation * (2.0 * c.random(i, j, 1) - 1.0));
        // The wave runs through two whole periods across and one down, so it closes at the
        // borders; the noise term bends its straight stripes into veins.
        const double v = PortableMath::sin(2.0 * Pi * (2.0 * x / c.w + 1.0 * y / c.h) + 5.0 * c.fbm(x, y, 3.0, 5, 2));
        // Veins appear where the sine crosses zero, and the high power keeps them thin: |v| = 0.1
        // gives 0.39, while |v| = 0.5 gives only 0.002.
        const double vein = PortableMath::pow(1.0 - std::fabs(v), 9.0) * veins;
        const double cloud = 0.06 * c.fbm(x, y, 6.0, 4, 3);
        // Veins borrow the other tile colour, dimmed on dark tiles and brightened on light ones,
        // so they contrast with both.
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
void BuildingTextures::marble(TextureCanvas& c) {
    const Colour colour = c.params.colour("color", {222, 216, 206});
    const Colour veinColour = c.params.colour("vein_color", {120, 110, 104});
    const double scale = c.params.number("scale", 2.0, 0.0, 64.0);
    const double strength = c.params.number("veins", 0.7, 0.0, 1.0);
    c.each([&](int x, int y) {
        const double warp = 6.0 * c.fbm(x, y, 2.0 * scale, 5, 1);
        // The vein wave has scale periods across and twice as many down, 2 and 4 by default; only
        // whole numbers of periods make it close at the borders.
        const double v = PortableMath::sin(2.0 * Pi * (scale * x / c.w + 2.0 * scale * y / c.h) + warp);
        // The power of 7 gives broader veins than the 9 used for floor tiles: |v| = 0.1 leaves
        // 0.48 here.
        const double vein = PortableMath::pow(1.0 - std::fabs(v), 7.0) * strength;
        const double cloud = 0.08 * c.fbm(x, y, 5.0, 4, 2);
        c.put(x, y, scaled(mix(colour, veinColour, vein), 1.0 + cloud));
    });
}

// Wooden planks running across the texture, with grain, seams, butt joints and nails.
void BuildingTextures::planks(TextureCanvas& c) {
    const double width = c.params.number("plank", 16.0, 4.0, 4096.0);
    const double lengthAlong = std::max(8.0, c.params.number("length", double(c.w), 8.0, 4096.0));
    const Colour colour = c.params.colour("color", {150, 100, 58});
    const Colour colour2 = c.params.colour("color2", {96, 58, 30});
    const double variation = c.params.number("variation", 0.14, 0.0, 1.0);
    const bool nails = c.params.integer("nails", 1, 0, 1) != 0;
    // Planks are fitted to the height in whole rows, as bricks are; their length is not adjusted
    // to the width.
    const int rows = std::max(1, int(std::lround(c.h / width)));
    const double pw = double(c.h) / rows;
    c.each([&](int x, int y) {
        const int row = int(std::floor((y + 0.5) / pw));
        const double ly = y + 0.5 - row * pw;
        // Shifts are multiples of half a board. With width 256, length 64 and a random value of
        // 0.6, an even row moves by 64 and an odd row by 96, which keeps butt joints from lining
        // up.
        const double shift = std::floor(c.random(row, 0, 1) * (c.w / lengthAlong)) * lengthAlong * 0.5 +
                             (row % 2) * lengthAlong * 0.5;
        const double xs = wrap(x + 0.5 + shift, double(c.w));
        const int seg = int(std::floor(xs / lengthAlong));
        const double lx = xs - seg * lengthAlong;
        // One random value per board sets both the phase of its grain and its brightness, so the
        // grain changes at each joint.
        const double id = c.random(row, seg, 2);
        const double g = c.fbm2(x, y, 1.0, rows * 2.0, 4, 3);
        // Scaled into 0 to 1, because the fractional power below needs a base that is not
        // negative.
        const double rings = 0.5 + 0.5 * PortableMath::sin((ly / pw * 2.2 + g * 5.0 + id * 7.0) * Pi);
        const double fibre = c.fbm2(x, y, 8.0, c.h / 2.0, 2, 4);
        Colour base = mix(colour, colour2, PortableMath::pow(rings, 2.2) * 0.75 + 0.12 * fibre);
        base = scaled(base, 1.0 + variation * (2.0 * id - 1.0) + 0.06 * fibre);
        double shade = 1.0;
        // Only the first pixel along the top and left of a board is dark; the next board's own
        // first pixel closes the other two sides.
        if (ly < 1.0 || lx < 1.0) {
            shade = 0.45;
        } else {
            shade = bevel(lx - 1.0, lengthAlong - lx, ly - 1.0, pw - ly, 1.6);
        }
        // Comes after the seam shading because a nail replaces both colour and shade. Each board
        // has one nail 4 pixels from either end, at mid-width, with a brighter spot in its centre.
        if (nails) {
            for (double nx : {4.0, lengthAlong - 4.0}) {
                const double d = PortableMath::hypot(lx - nx, ly - pw / 2.0);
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
void BuildingTextures::metal(TextureCanvas& c) {
    const std::vector<double> panel = c.params.numbers("panel", {64.0, 64.0}, 8.0, 4096.0);
    const double seam = c.params.number("seam", 1.0, 0.0, 64.0);
    const double rivet = c.params.number("rivet", 2.2, 0.0, 64.0);
    const double brushed = c.params.number("brushed", 0.12, 0.0, 1.0);
    const double rust = c.params.number("rust", 0.0, 0.0, 1.0);
    const bool emblem = c.params.integer("emblem", 0, 0, 1) != 0;
    const Colour colour = c.params.colour("color", {130, 136, 144});
    const Colour rustColour = c.params.colour("rust_color", {122, 64, 30});
    // The panel size is not fitted to the texture, so panels repeat evenly across the border only
    // when a whole number of them fits.
    const double pw = std::max(8.0, panel[0]);
    const double ph = std::max(8.0, panel[1]);
    c.each([&](int x, int y) {
        const double brush = c.fbm2(x, y, 1.0, c.h / 1.5, 3, 1);
        const double streak = c.fbm2(x, y, c.w / 6.0, 1.0, 3, 2);
        Colour base = scaled(colour, 1.0 + brushed * brush * 1.8 - 0.08 * std::max(0.0, streak));
        const double px = wrap(x + 0.5, pw);
        const double py = wrap(y + 0.5, ph);
        double shade = 1.0;
        // A dark groove followed by a one pixel bright lip. With seam 0 the groove vanishes and
        // the lip stays.
        if (px < seam || py < seam) {
            shade = 0.42;
        } else if (px < seam + 1.0 || py < seam + 1.0) {
            shade = 1.18;
        }
        if (rust > 0.0) {
            const double nearSeam = 1.0 - smoothstep(0.0, 10.0, std::min(px, py));
            // With rust 0.3, rust begins at 0.7 and is full at 0.9. Where the noise is 0, open
            // metal reaches 0.5 and stays bare, while a pixel at the seam reaches 0.75 and turns
            // about 16 percent rusty.
            const double r =
                smoothstep(1.0 - rust, 1.2 - rust, 0.5 + 0.5 * c.fbm(x, y, 4.0, 5, 3) + 0.25 * nearSeam);
            base = mix(base, scaled(rustColour, 0.8 + 0.4 * c.fbm(x, y, 16.0, 2, 4)), r);
        }
        if (emblem) {
            const double dx = px - pw / 2.0;
            const double dy = py - ph / 2.0;
            const double d = PortableMath::hypot(dx, dy);
            const double radius = std::min(pw, ph) * 0.3;
            const double ring = d - radius;
            if (std::fabs(ring) < 3.0) {
                // A raised ring: bright on its top-left flank, dark on the other.
                const double lit = -(dx + dy) / std::max(1.0, d) * (ring < 0.0 ? -1.0 : 1.0);
                // Multiplies the shade, so a seam under the ring stays visible; the effect fades
                // to nothing 3 pixels from the ring's middle line.
                shade *= 1.0 + 0.3 * lit * (1.0 - std::fabs(ring) / 3.0);
            }
        }
        if (rivet > 0.0) {
            // Keeps the whole head clear of the panel's border: radius 2.2 puts the centre 5.2
            // pixels in.
            const double inset = std::max(4.0, rivet + 3.0);
            for (double rx : {inset, pw / 2.0, pw - inset}) {
                for (double ry : {inset, ph / 2.0, ph - inset}) {
                    // Leaves the panel's middle free, so eight rivets remain: four corners and
                    // four side centres. The exact comparison works because both sides come from
                    // the same expression.
                    if (rx == pw / 2.0 && ry == ph / 2.0) {
                        continue;
                    }
                    const double dx = (px - rx) / rivet;
                    const double dy = (py - ry) / rivet;
                    const double d2 = dx * dx + dy * dy;
                    if (d2 < 1.0) {
                        // Treats the head as a half sphere: nz is the upward part of its surface
                        // normal, and the weights below are a light direction of about unit length
                        // from the top left.
                        const double nz = std::sqrt(1.0 - d2);
                        const double light = (-0.55 * dx - 0.55 * dy + 0.63 * nz);
                        // Replaces the shade, so seam and ring do not show through the head. It is
                        // about 1.02 at the centre, 1.3 facing the light and 0.55 on the side
                        // turned away.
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

} // namespace quarnel::mapc
