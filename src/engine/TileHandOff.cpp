/*
 * Turns a clipped tile into textured triangles in two steps, with the tile itself carrying the
 * data between them. computeTexelCoordinates() projects the clip vertices onto the texture's axes
 * and stores the texels in the tile; buildTriangles() copies them into a fan, so it has to run
 * second. It also copies the tile's surface handle, which must be set by then, as a later change
 * in the tile does not reach the triangles.
 */
#include "engine/TileHandOff.h"

#include "geometry/TextureAxes.h"
#include "geometry/Triangle.h"
#include "geometry/Vec.h"
#include "lighting/MaterialManager.h"
#include "lighting/Texture.h"
#include "world/Tile.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace quarnel {

namespace {

// A truncated texel coordinate clamped to 0 .. size - 1; NaN becomes 0.
float clampTexel(float value, float size) {
    value = std::trunc(value);
    if (!(value >= 0.0f)) {
        return 0.0f;
    }
    return value >= size ? size - 1.0f : value;
}

} // namespace

void TileHandOff::computeTexelCoordinates(Tile& tile) {
    // The count is held to the smaller of the two arrays, as the loop reads one and writes the
    // other by the same index.
    const int count = std::clamp(tile.clipCount, 0, std::min(Tile::ClipSize, Tile::TexelSize));
    const MaterialManager* materials = MaterialManager::instance();
    const Texture* texture = materials != nullptr ? materials->getTexture(tile.materialId) : nullptr;
    if (texture == nullptr) {
        std::fill_n(tile.texelU.begin(), count, 0.0f);
        std::fill_n(tile.texelV.begin(), count, 0.0f);
        return;
    }
    const float textureWidth = static_cast<float>(texture->width);
    const float textureHeight = static_cast<float>(texture->height);

    // The first three working vertices and their texture coordinates in texels.
    const Vertex& v0 = tile.workVertices[0];
    const Vertex& v1 = tile.workVertices[1];
    const Vertex& v2 = tile.workVertices[2];
    const float u0 = v0.u * textureWidth, u1 = v1.u * textureWidth, u2 = v2.u * textureWidth;
    const float t0 = v0.v * textureHeight, t1 = v1.v * textureHeight, t2 = v2.v * textureHeight;

    // The texture's U and V directions on the tile, one texel per unit of length.
    const TextureAxes axes = TextureAxes::fromPoints({v0, v1, v2}, {u0, u1, u2}, {t0, t1, t2});
    Vec alongU = axes.alongU;
    Vec alongV = axes.alongV;
    // With axes of length 1, the dot products below are plain distances along U and V.
    alongU.normalize();
    alongV.normalize();

    for (int i = 0; i < count; ++i) {
        Vec offset;
        Vec::difference(v0, tile.clipVertices[static_cast<std::size_t>(i)], offset);
        // Adding 0.5 before clampTexel() truncates rounds to the nearest texel: with u0 = 8, a dot
        // product of 2.3 gives 10.8 and so 10, while 2.6 gives 11.1 and so 11. In a texture 64
        // wide, 64.2 ends at 63.
        const float s = alongU.dot(offset) + 0.5f + u0;
        const float t = alongV.dot(offset) + 0.5f + t0;
        tile.texelU[static_cast<std::size_t>(i)] = clampTexel(s, textureWidth);
        tile.texelV[static_cast<std::size_t>(i)] = clampTexel(t, textureHeight);
    }
}

void TileHandOff::buildTriangles(Tile& tile) {
    const int vertices = std::min(tile.clipCount, Tile::ClipSize);
    const int count = vertices >= 3 ? vertices - 2 : 0;
    // Stored even when it is 0, so a tile clipped away does not keep the count of an earlier
    // frame. Five clip vertices give three triangles: (0, 1, 2), (0, 2, 3) and (0, 3, 4).
    tile.triangleCount = count;
    const MaterialManager* materials = MaterialManager::instance();
    const Texture* texture = materials != nullptr ? materials->getTexture(tile.materialId) : nullptr;
    for (int i = 0; i < count; ++i) {
        Triangle& triangle = tile.triangles[static_cast<std::size_t>(i)];
        const std::size_t corner[3] = {0, static_cast<std::size_t>(i + 1), static_cast<std::size_t>(i + 2)};
        // No texture (unknown material, nothing drawable): no colour key either; the tile is not drawn.
        triangle.setup(texture != nullptr ? texture->colorKey : -1, tile.clipVertices[corner[0]],
                       tile.clipVertices[corner[1]], tile.clipVertices[corner[2]]);
        for (std::size_t k = 0; k < 3; ++k) {
            triangle.texCoords[k].u = tile.texelU[corner[k]];
            triangle.texCoords[k].v = tile.texelV[corner[k]];
        }
        triangle.surfaceId = tile.surfaceId;
        triangle.surfaceSlot = tile.surfaceSlot;
    }
}

} // namespace quarnel
