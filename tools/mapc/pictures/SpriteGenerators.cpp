#include "mapc/pictures/SpriteGenerators.h"

#include "base/PortableMath.h"
#include "mapc/core/Geometry.h"
#include "mapc/pictures/GeneratorTable.h"
#include "mapc/pictures/Noise.h"
#include "mapc/pictures/Paint.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace quarnel::mapc {
namespace {

struct Ctx {
    const SpriteGenerators::Request& request;
    GeneratorParams& params;
    Picture& out;
    int w;
    int h;
    std::uint32_t seed;

    // Paints every pixel from its position relative to the centre: nx, ny from -1 to 1, ny up.
    template <typename F> void each(F paint) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const double nx = (x + 0.5) / w * 2.0 - 1.0;
                const double ny = 1.0 - (y + 0.5) / h * 2.0;
                Colour colour;
                const double alpha = paint(nx, ny, colour);
                std::uint8_t* p = out.at(x, y);
                p[0] = byte(colour.r);
                p[1] = byte(colour.g);
                p[2] = byte(colour.b);
                p[3] = byte(alpha * 255.0);
            }
        }
    }
    // Non-repeating noise over the sprite, about -1 to 1; z picks a different field per frame.
    double noise(double nx, double ny, double cells, int octaves, int z) const {
        return Noise::fractal(nx * cells + 100.0 + z * 37.0, ny * cells + 100.0, 1000, 1000, 1000.0, octaves,
                              0.5, seed * 17u + std::uint32_t(z));
    }
};

// A round glow: a bright core fading out; lights, lanterns, magic.
void glow(Ctx& c) {
    const Colour colour = c.params.colour("color", {255, 200, 120});
    const Colour core = c.params.colour("core_color", {255, 255, 240});
    const double falloff = c.params.number("falloff", 2.0, 0.1, 16.0);
    const double strength = c.params.number("strength", 1.0, 0.0, 4.0);
    c.each([&](double nx, double ny, Colour& out) {
        const double r = PortableMath::hypot(nx, ny);
        const double a = PortableMath::pow(std::max(0.0, 1.0 - r), falloff) * strength;
        out = mix(colour, core, PortableMath::pow(std::max(0.0, 1.0 - r * 2.5), 2.0));
        return std::min(1.0, a);
    });
}

// A spark: a hot point with four short rays.
void spark(Ctx& c) {
    const Colour colour = c.params.colour("color", {255, 220, 140});
    c.each([&](double nx, double ny, Colour& out) {
        const double r = PortableMath::hypot(nx, ny);
        const double ray = std::max(std::max(0.0, 1.0 - std::fabs(nx) * 6.0) * (1.0 - std::fabs(ny)),
                                    std::max(0.0, 1.0 - std::fabs(ny) * 6.0) * (1.0 - std::fabs(nx)));
        const double core = std::max(0.0, 1.0 - r * 1.6);
        out = mix(colour, Colour{255, 255, 255}, core);
        return std::min(1.0, core * 1.5 + ray * 0.8);
    });
}

// A drop of water catching the light: a bluish bead with a bright spot.
void drop(Ctx& c) {
    const Colour colour = c.params.colour("color", {170, 214, 255});
    c.each([&](double nx, double ny, Colour& out) {
        const double r = PortableMath::hypot(nx, ny);
        const double spot = std::max(0.0, 1.0 - PortableMath::hypot(nx + 0.3, ny - 0.3) * 2.5);
        out = mix(colour, Colour{255, 255, 255}, spot);
        return smoothstep(1.0, 0.55, r) * 0.95;
    });
}

// A puff of smoke: soft, lumpy and grey, thinning towards its edge.
void smoke(Ctx& c) {
    const Colour colour = c.params.colour("color", {150, 150, 156});
    const double density = c.params.number("density", 0.7, 0.0, 1.0);
    const int frame = c.request.frame;
    c.each([&](double nx, double ny, Colour& out) {
        const double r = PortableMath::hypot(nx, ny);
        const double n = c.noise(nx, ny, 3.0, 4, frame);
        const double body = smoothstep(1.0, 0.2, r + 0.35 * n);
        out = mix(colour, Colour{colour.r * 1.25, colour.g * 1.25, colour.b * 1.25}, 0.5 + 0.5 * n);
        return body * density;
    });
}

// A flame: a tongue of fire, white at its root and red at its flickering tip.
void flame(Ctx& c) {
    const double flicker = c.params.number("flicker", 1.0, 0.0, 4.0);
    const int frame = c.request.frame;
    c.each([&](double nx, double ny, Colour& out) {
        const double up = (ny + 1.0) * 0.5; // 0 at the bottom, 1 at the top
        const double sway = 0.18 * flicker * c.noise(0.0, up * 1.5, 2.0, 2, frame) * up;
        const double x = nx - sway;
        // Widest a third of the way up, narrowing to a point.
        const double width =
            PortableMath::sin(Pi * PortableMath::pow(std::clamp(up, 0.0, 1.0), 0.7)) * (1.0 - up * 0.35) * 0.95;
        const double n = c.noise(nx, ny - frame * 0.37, 4.0, 3, frame);
        const double inside = width > 0.0 ? 1.0 - std::fabs(x) / width : 0.0;
        const double heat = std::clamp(inside * (1.15 - up * 0.9) + 0.25 * n, 0.0, 1.0);
        if (heat <= 0.0) {
            out = {0, 0, 0};
            return 0.0;
        }
        static const Colour ramp[4] = {{190, 40, 6}, {250, 120, 20}, {255, 210, 90}, {255, 250, 220}};
        const double t = heat * 3.0;
        const int i = std::min(2, int(t));
        out = mix(ramp[i], ramp[i + 1], t - i);
        return smoothstep(0.0, 0.35, heat);
    });
}

// A firefly or mote of dust: a tiny glow with a bright centre.
void mote(Ctx& c) {
    const Colour colour = c.params.colour("color", {200, 255, 120});
    c.each([&](double nx, double ny, Colour& out) {
        const double r = PortableMath::hypot(nx, ny);
        out = mix(colour, Colour{255, 255, 230}, std::max(0.0, 1.0 - r * 2.0));
        return PortableMath::pow(std::max(0.0, 1.0 - r), 2.5);
    });
}

// A twinkling star: four rays whose length and turn change from frame to frame.
void star(Ctx& c) {
    const Colour colour = c.params.colour("color", {190, 220, 255});
    const int frames = std::max(1, c.request.frames);
    const double phase = double(c.request.frame) / frames;
    const double pulse = 0.7 + 0.3 * PortableMath::sin(phase * 2.0 * Pi);
    const double turn = phase * Pi / 4.0;
    c.each([&](double nx, double ny, Colour& out) {
        const double r = PortableMath::hypot(nx, ny);
        const double angle = PortableMath::atan2(ny, nx) + turn;
        const double rays = PortableMath::pow(std::fabs(PortableMath::cos(2.0 * angle)), 24.0) * std::max(0.0, 1.0 - r / pulse);
        const double core = PortableMath::pow(std::max(0.0, 1.0 - r * 2.2), 2.0);
        const double halo = PortableMath::pow(std::max(0.0, 1.0 - r), 3.0) * 0.5;
        out = mix(colour, Colour{255, 255, 255}, std::min(1.0, core * 1.5 + rays * 0.6));
        return std::min(1.0, rays + core + halo);
    });
}

using Generator = void (*)(Ctx&);

const std::map<std::string, Generator>& table() {
    static const std::map<std::string, Generator> generators = {
        {"drop", drop},   {"flame", flame}, {"glow", glow}, {"mote", mote},
        {"smoke", smoke}, {"spark", spark}, {"star", star}};
    return generators;
}

} // namespace

std::vector<std::string> SpriteGenerators::names() {
    return GeneratorTable::names(table());
}

bool SpriteGenerators::generate(const Request& request, GeneratorParams& params, Picture& out,
                                std::string* error) {
    return GeneratorTable::run(table(), "sprite", request, params, out, error);
}

} // namespace quarnel::mapc
