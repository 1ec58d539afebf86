// A texture turned into ready-to-copy blue-green-red texels, lit or unlit, as the texture mapper
// draws it. Colour-keyed textures give a fourth byte per texel: 1 opaque, 0 transparent.
#pragma once

#include "lighting/Image.h"

#include <cstdint>

namespace quarnel {

class LightMap;
class Texture;

class Surface : public Image {
public:
    explicit Surface(int newId) : id(newId) {}

    // The surface cache, for an unlit surface: texel j takes the palette colour of its index.
    // False (and no storage) when the texture has no complete palette and texels.
    bool buildUnlit(const Texture& texture);
    // The surface cache, for a lit surface: each colour byte c of texel j becomes
    // lightTable[c * 256 + l] with l = (level + lightMap[j]) mod 256, or l = level without a map.
    // Texels beyond the light map's bytes get no light-map brightness.
    bool buildLit(const Texture& texture, const LightMap* lightMap, std::uint8_t level,
                  const std::uint8_t* lightTable);

    int id;      // the id the surface was made under
    int age = 0; // frames since lookup last found it

private:
    // Sizes the storage for the texture (format 2, or 3 when it has a colour key); false when
    // the texture cannot be converted.
    bool prepare(const Texture& texture);
};

} // namespace quarnel
