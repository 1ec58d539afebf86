// One triangle of a clipped tile as the texture mapper reads it: view-space corners, texel
// coordinates, the tile's surface handle and the texture of its material.
#pragma once

#include "geometry/Vec.h"

#include <array>

namespace quarnel {

class Texture;

class Triangle {
public:
    // A corner's texture coordinates in whole texels.
    struct TexCoord {
        float u = 0.0f;
        float v = 0.0f;
    };

    Triangle() = default;
    virtual ~Triangle() = default;

    // Called by the tile's fan triangulation: takes the material, asks the material manager for
    // its current texture (which may advance the material's flip-book) and copies the positions.
    void setup(int newMaterialIndex, const Vec& a, const Vec& b, const Vec& c);

    std::array<Vec, 3> corners;        // view space
    std::array<TexCoord, 3> texCoords; // written by the tile hand-off, corner by corner
    int colorKey = -1;                 // transparent palette index of the texture, -1 for none
    int surfaceId = -1;                // the tile's surface-cache handle with surfaceSlot;
    int surfaceSlot = 0;               // (-1, 0) names no surface
    int materialIndex = 0;             // position in the material manager's list
    Texture* texture = nullptr;        // not owned
};

} // namespace quarnel
