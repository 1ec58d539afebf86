/*
 * Paints door leaves, iron grilles, leaded windows and hanging banners one texel at a time. Each
 * painter reads its parameters first, then gives c.each a lambda that works out one texel's colour
 * and opacity and stores them with c.put. Shapes come from distances measured at texel centres,
 * and shading and grain come from those distances and from the canvas's noise. Within a lambda
 * later tests overwrite earlier results, so their order decides what lies on top. Texels in an
 * opening are stored with opacity 0 and leave the lambda early.
 */
#include "mapc/pictures/FittingTextures.h"

#include "base/PortableMath.h"
#include "mapc/core/Geometry.h"
#include "mapc/pictures/SeededRandom.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace quarnel::mapc {

// A door leaf: vertical boards held by iron bands with studs, in a darker frame.
void FittingTextures::door(TextureCanvas& c) {
    // Parameters are read outside the texel loop because a wrong value is reported on each read;
    // inside it, one mistake would be reported once per texel.
    const Colour wood = c.params.colour("color", {132, 84, 46});
    const Colour wood2 = c.params.colour("color2", {86, 50, 24});
    const Colour iron = c.params.colour("iron_color", {58, 58, 62});
    const double board = c.params.number("board", 32.0, 4.0, 4096.0);
    const double frame = c.params.number("frame", 6.0, 0.0, 64.0);
    const std::vector<double> bands = c.params.numbers("bands", {0.2, 0.8}, 0.0, 1.0);
    const double bandWidth = c.params.number("band_width", 10.0, 0.0, 64.0);
    c.each([&](int x, int y) {
        const double xf = x + 0.5;
        const double yf = y + 0.5;
        // col numbers the board and lx is the distance from its left edge: with boards of 32, xf
        // 40.5 gives col 1 and lx 8.5.
        const int col = int(std::floor(xf / board));
        const double lx = xf - col * board;
        // Many noise cells across and only one down stretch the grain along the boards.
        const double g = c.fbm2(x, y, c.w / 12.0, 1.0, 4, 1);
        const double rings =
            0.5 + 0.5 * PortableMath::sin((lx / board * 2.0 + g * 5.0 + c.random(col, 0, 2) * 6.0) * Pi);
        Colour base = mix(wood, wood2, PortableMath::pow(rings, 2.0) * 0.7);
        // This draw depends on col and not on x or y, so a whole board shares one tone.
        base = scaled(base, 1.0 + 0.12 * (2.0 * c.random(col, 0, 3) - 1.0));
        // The first 1.5 texels of a board are the dark gap to its neighbour. The two fixed 4.0
        // distances exceed the bevel width of 1.5, so only the long sides are bevelled.
        double shade = lx < 1.5 ? 0.5 : bevel(lx - 1.5, board - lx, 4.0, 4.0, 1.5);
        const double edge = std::min({xf, yf, c.w - xf, c.h - yf});
        // The frame replaces the board's colour and shade. With frame 0 this is never true, as
        // edge is at least 0.5 at a texel centre.
        if (edge < frame) {
            base = scaled(wood2, 0.8 + 0.2 * g);
            shade = bevel(xf, c.w - xf, yf, c.h - yf, frame) * (edge < 1.0 ? 0.6 : 1.0);
        }
        for (double band : bands) {
            const double centre = band * c.h;
            const double dy = std::fabs(yf - centre);
            // A band also covers the inner half of the frame but leaves the outer half visible.
            // With a height of 128 and the defaults, the band at 0.2 is centred on 25.6 and
            // reaches from 20.6 to 30.6.
            if (dy < bandWidth / 2.0 && edge >= frame * 0.5) {
                base = scaled(iron, 1.0 + 0.15 * c.fbm(x, y, c.w / 4.0, 3, 4));
                shade =
                    bevel(4.0, 4.0, yf - (centre - bandWidth / 2.0), (centre + bandWidth / 2.0) - yf, 2.0);
                // Studs along the band.
                const double sx = wrap(xf, 16.0) - 8.0;
                // d2 reaches 1 at a radius of about 2.45 texels (the root of 6), and sx is 0 at xf
                // 8, 24, 40 and so on.
                const double d2 = (sx * sx + (yf - centre) * (yf - centre)) / 6.0;
                if (d2 < 1.0) {
                    // Height of a unit dome over the stud; d2 below 1 keeps the root real. The
                    // negative factors on sx and the vertical offset light the upper left, and the
                    // middle gets 0.6 + 0.8 * 0.7 = 1.16.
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
void FittingTextures::grille(TextureCanvas& c) {
    const Colour iron = c.params.colour("color", {70, 68, 66});
    const Colour rustColour = c.params.colour("rust_color", {110, 62, 34});
    const double spacing = c.params.number("spacing", 32.0, 8.0, 4096.0);
    const double bar = c.params.number("bar", 6.0, 0.0, 64.0);
    const double rust = c.params.number("rust", 0.3, 0.0, 1.0);
    const bool spikes = c.params.integer("spikes", 1, 0, 1) != 0;
    c.each([&](int x, int y) {
        const double xf = x + 0.5;
        const double yf = y + 0.5;
        // Bars are centred on multiples of spacing, including 0: with 32, xf 0.5 and xf 32.5 both
        // give vx 0.5. A half bar at the left edge therefore meets its other half at the right
        // edge when the width is a multiple of spacing.
        const double vx =
            wrap(xf - spacing / 2.0, spacing) - spacing / 2.0; // across the nearest vertical bar
        const double hy = wrap(yf - spacing / 2.0, spacing) - spacing / 2.0;
        const bool lastRow = spikes && yf > c.h - spacing / 2.0 - bar / 2.0;
        bool vertical = std::fabs(vx) < bar / 2.0;
        if (vertical && lastRow) {
            // The bar narrows to a point below the last cross bar.
            const double tip = (c.h - yf) / (spacing / 2.0 - bar / 2.0);
            // With spacing 32 and bar 6 the bar keeps its full width until 13 texels above the
            // bottom, then narrows evenly to nothing at the edge.
            vertical = std::fabs(vx) < bar / 2.0 * std::clamp(tip, 0.0, 1.0);
        }
        // Cross bars are a fifth thinner, and none is drawn among the spikes, where the one
        // centred on the bottom edge would otherwise show.
        const bool horizontal = std::fabs(hy) < bar / 2.0 * 0.8 && !lastRow;
        // With bar 0 both tests fail for every texel, so the divisions by bar below are not
        // reached.
        if (!vertical && !horizontal) {
            c.put(x, y, Colour{0, 0, 0}, 0.0);
            return;
        }
        const double across = vertical ? vx / (bar / 2.0) : hy / (bar / 2.0 * 0.8);
        // across runs from -1 to 1 over a bar, giving 1.10 at the left or top edge, 1.0 in the
        // middle and 0.40 at the right or bottom.
        double shade = 1.0 + 0.35 * (-across) - 0.25 * across * across;
        if (vertical && horizontal) {
            shade = 1.25 - 0.3 * PortableMath::hypot(vx, hy) / bar;
        }
        Colour base = scaled(iron, 1.0 + 0.15 * c.fbm(x, y, c.w / 8.0, 3, 1));
        // Noise of -0.2 or less leaves clean iron, and from 0.4 upwards the full rust share is
        // mixed in.
        base = mix(base, rustColour, rust * smoothstep(0.0, 0.6, c.fbm(x, y, c.w / 16.0, 4, 2) + 0.2));
        c.put(x, y, scaled(base, shade));
    });
}

// A window: a frame around leaded diamond panes, or bars; the panes are transparent.
void FittingTextures::window(TextureCanvas& c) {
    const Colour lead = c.params.colour("color", {52, 52, 58});
    const Colour frameColour = c.params.colour("frame_color", {96, 70, 44});
    const std::string pattern = c.params.text("pattern", "diamond");
    const double cell = c.params.number("cell", 24.0, 6.0, 4096.0);
    const double bar = c.params.number("bar", 2.5, 0.0, 64.0);
    const double frame = c.params.number("frame", 8.0, 0.0, 64.0);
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
            // The first bar lies on the frame's inner edge: with frame 8 and cell 24 the centres
            // are at 8, 32, 56, and xf 10 gives a distance of 2.
            distance = std::fabs(wrap(xf - frame + cell / 2.0, cell) - cell / 2.0);
        } else if (pattern == "grid") {
            distance = std::min(std::fabs(wrap(xf - frame + cell / 2.0, cell) - cell / 2.0),
                                std::fabs(wrap(yf - frame + cell / 2.0, cell) - cell / 2.0));
        } else {
            // Any other word for the pattern also ends up here, without a report. The lines lie
            // where xf + yf or xf - yf is a multiple of cell, so a pane measures one cell from tip
            // to tip.
            const double a = wrap(xf + yf, cell) - cell / 2.0;
            const double b = wrap(xf - yf, cell) - cell / 2.0;
            // A sum of 25 with cell 24 is 1 past a line; the factor 0.7071 turns that into the
            // distance at right angles to the diagonal.
            distance =
                std::min(std::fabs(std::fabs(a) - cell / 2.0), std::fabs(std::fabs(b) - cell / 2.0)) * 0.7071;
        }
        if (distance > bar / 2.0) {
            c.put(x, y, Colour{0, 0, 0}, 0.0);
            return;
        }
        // Rounds the lead: 1.25 along its centre line, falling to 0.75 at its edges.
        c.put(x, y, scaled(lead, 1.25 - 0.5 * distance / (bar / 2.0)));
    });
}

// A hanging banner: cloth with a border, a round emblem and a swallow-tailed lower edge; the cut
// away part of the tail is transparent.
void FittingTextures::banner(TextureCanvas& c) {
    const Colour cloth = c.params.colour("color", {150, 24, 30});
    const Colour trim = c.params.colour("trim_color", {222, 178, 70});
    const double border = c.params.number("border", 6.0, 0.0, 64.0);
    const double tail =
        c.params.number("tail", 0.18, 0.0, 1.0); // depth of the tail's notch, a share of the height
    c.each([&](int x, int y) {
        const double xf = x + 0.5, yf = y + 0.5;
        const double u = xf / c.w;
        // The cut is deepest in the middle and vanishes at both sides: with tail 0.18 and a height
        // of 100 it starts at row 82 in the centre and at 100 at the edges.
        const double notch = c.h * (1.0 - tail * (1.0 - std::fabs(2.0 * u - 1.0)));
        if (yf > notch) {
            c.put(x, y, Colour{0, 0, 0}, 0.0);
            return;
        }
        // Folds: soft vertical shading, and the weave.
        const double fold =
            0.88 + 0.12 * PortableMath::sin(2.0 * Pi * 3.0 * u + 1.3) + 0.05 * c.fbm2(x, y, 3.0, 1.0, 2, 1);
        const double weave =
            1.0 + 0.06 * ((x + y) % 2 == 0 ? 1.0 : -1.0) + 0.05 * c.fbm(x, y, c.w / 4.0, 2, 2);
        Colour colour = cloth;
        // Measuring to notch instead of the bottom row makes the border follow the swallow tail.
        const double edge = std::min({xf, c.w - xf, yf, notch - yf});
        // A border of 6 paints trim from 2.1 to 6 texels in, leaving a rim of plain cloth outside
        // it.
        if (edge < border && edge > border * 0.35) {
            colour = trim;
        }
        const double cx = c.w / 2.0, cy = c.h * 0.38;
        const double r = PortableMath::hypot(xf - cx, yf - cy);
        const double radius = c.w * 0.3;
        if (std::fabs(r - radius) < 2.5 || r < radius * 0.45) {
            colour = trim;
        }
        // A diamond inside the ring.
        if (std::fabs(xf - cx) + std::fabs(yf - cy) < radius * 0.8 && r > radius * 0.45 && r < radius - 4.0) {
            // The diamond fills only the space between disc and ring. The limit of radius - 4
            // matters for radii under 20; above that the 0.8 bound already stops short of the
            // ring.
            colour = mix(cloth, trim, 0.55);
        }
        c.put(x, y, scaled(colour, fold * weave));
    });
}

} // namespace quarnel::mapc
