// Filling a triangle for the texture mapper from the tile's fan triangulation.
#include "geometry/Triangle.h"

#include "lighting/MaterialManager.h"
#include "lighting/Texture.h"

namespace quarnel {

void Triangle::setup(int newMaterialIndex, const Vec& a, const Vec& b, const Vec& c) {
    materialIndex = newMaterialIndex;
    MaterialManager* materials = MaterialManager::instance();
    texture = materials != nullptr ? materials->getTexture(materialIndex) : nullptr;
    // No texture (unknown material, nothing drawable): no colour key either; the tile is not drawn.
    colorKey = texture != nullptr ? texture->colorKey : -1;
    corners[0].assign(a);
    corners[1].assign(b);
    corners[2].assign(c);
}

} // namespace quarnel
