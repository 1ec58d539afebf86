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

    // The image the texture mapper reads: this one, or the surface whose texels it shares.
    const Image& texelImage() const { return texelOwner != nullptr ? *texelOwner : *this; }

    int id;      // the id the surface was made under
    int age = 0; // frames since lookup last found it

    // Sharing (kept by the surface cache): surfaces made from the same texture revision at the
    // same light without a light map are byte for byte the same, so all but one show its texels.
    Surface* texelOwner = nullptr; // the surface holding the texels; null when it holds its own
    int sharers = 0;               // surfaces whose texelOwner this one is
    bool shareable = false;        // made without a light map and never rebuilt since
    bool lit = false;
    std::uint8_t level = 0;
    const Texture* madeFrom = nullptr;
    std::uint64_t madeFromRevision = 0;
    const LightMap* madeWithLightMap = nullptr;

private:
    // Sizes the storage for the texture (format 2, or 3 when it has a colour key); false when
    // the texture cannot be converted.
    bool prepare(const Texture& texture);
};

} // namespace quarnel
