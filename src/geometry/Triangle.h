// One triangle of a clipped tile as the texture mapper reads it: view-space corners, texel
// coordinates, the tile's surface handle and the colour key of its material's texture.
#pragma once

#include "geometry/Vec.h"

#include <array>

namespace quarnel {

class Triangle {
public:
    // A corner's texture coordinates in whole texels.
    struct TexCoord {
        float u = 0.0f;
        float v = 0.0f;
    };

    Triangle() = default;
    virtual ~Triangle() = default;

    // Called by the tile's fan triangulation with the colour key of the texture the material shows
    // now (-1 for none): takes the key and copies the positions.
    void setup(int newColorKey, const Vec& a, const Vec& b, const Vec& c);

    std::array<Vec, 3> corners;        // view space
    std::array<TexCoord, 3> texCoords; // written by the tile hand-off, corner by corner
    int colorKey = -1;                 // transparent palette index of the texture, -1 for none
    int surfaceId = -1;                // the tile's surface-cache handle with surfaceSlot;
    int surfaceSlot = 0;               // (-1, 0) names no surface
};

} // namespace quarnel
