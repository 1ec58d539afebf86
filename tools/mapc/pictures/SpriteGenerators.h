// Procedural particle pictures: glows, sparks, water drops, smoke puffs, flames, fireflies and
// twinkling stars, with soft opacity edges. Flames and stars change from frame to frame so that
// a particle showing them in turn flickers.
#pragma once

#include "mapc/pictures/GeneratorParams.h"
#include "mapc/pictures/Picture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarnel::mapc {

class SpriteGenerators {
public:
    virtual ~SpriteGenerators() = default;

    struct Request {
        std::string generator;
        int width = 0;
        int height = 0;
        int frame = 0;
        int frames = 1;
        std::uint32_t seed = 1;
    };

    // The level compiler. False when the generator is unknown; error then names the known ones.
    static bool generate(const Request& request, GeneratorParams& params, Picture& out, std::string* error);
    static std::vector<std::string> names();
};

} // namespace quarnel::mapc
