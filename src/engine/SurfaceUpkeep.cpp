// Flip-books, texture shifts and the making of lit surfaces for the tiles in view.
#include "engine/SurfaceUpkeep.h"

#include "lighting/MaterialManager.h"
#include "lighting/Surface.h"
#include "lighting/SurfaceCache.h"
#include "lighting/Texture.h"
#include "world/Map.h"

#include <cmath>

namespace quarnel {

void SurfaceUpkeep::advanceFlipBooks(MaterialManager* materialManager, const std::vector<Tile*>& visibleTiles,
                                     const std::vector<Tile*>& skyFaces) {
    if (materialManager == nullptr) {
        return;
    }
    materialsShown.assign(materialManager->materials.size(), 0);
    const auto show = [this](std::int32_t position) {
        if (position >= 0 && static_cast<std::size_t>(position) < materialsShown.size()) {
            materialsShown[static_cast<std::size_t>(position)] = 1;
        }
    };
    for (const Tile* tile : visibleTiles) {
        if (tile->shiftMode != 0 || !tile->isOpenPortal()) {
            show(tile->materialId);
        }
    }
    for (const Tile* face : skyFaces) {
        show(face->materialId);
    }
    materialManager->advanceFlipBooks(materialsShown);
}

void SurfaceUpkeep::shiftTextures(MaterialManager* materialManager, const std::vector<Tile*>& visibleTiles) {
    if (materialManager == nullptr) {
        return;
    }
    for (Tile* tile : visibleTiles) {
        if (tile->shiftMode != 0) {
            if (Texture* texture = materialManager->getTexture(tile->materialId)) {
                texture->shift(tile->shiftMode);
            }
        }
    }
}

std::uint8_t SurfaceUpkeep::levelByte(float level) {
    double scaled = std::trunc(static_cast<double>(level) * 255.0 + 0.5);
    if (!std::isfinite(scaled)) {
        return 0; // a broken level has no sensible light; never convert it to an integer
    }
    double low = std::fmod(scaled, 256.0); // the low eight bits of the truncated value, for any size
    if (low < 0.0) {
        low += 256.0;
    }
    return static_cast<std::uint8_t>(static_cast<int>(low));
}

void SurfaceUpkeep::prepareSurface(Tile& tile, const Map* map, const MaterialManager* materialManager,
                                   SurfaceCache* surfaceCache) {
    const Texture* texture = materialManager ? materialManager->getTexture(tile.materialId) : nullptr;
    if (!surfaceCache) {
        return;
    }
    float level = 0.0f;
    if (map->ambientOn) {
        level = tile.ambientLevel;
    }
    if (map->directionalOn) {
        level += tile.directionalLevel;
    }
    const LightMap* lightMap = map->lightMapsOn ? tile.lightMap.get() : nullptr;
    SurfaceHandle handle{tile.surfaceId, tile.surfaceSlot};
    const Surface* surface = surfaceCache->lookup(tile.surfaceId, tile.surfaceSlot);
    if (surface == nullptr) {
        handle = surfaceCache->makeLitSurface(texture, lightMap, levelByte(level));
    } else if (texture != nullptr &&
               (surface->madeFrom != texture || surface->madeFromRevision != texture->getRevision())) {
        // The texture has changed since the surface was made (the material's flip-book turned, or
        // a tile shifted it, this one or another showing it): made again from it under the same
        // handle, at the light the switches give, as a new one would be.
        handle =
            surfaceCache->rebuildLitSurface(texture, lightMap, levelByte(level), tile.surfaceId, tile.surfaceSlot);
    }
    tile.surfaceId = handle.id;
    tile.surfaceSlot = handle.slot;
}

void SurfaceUpkeep::clearSurfaces(SurfaceCache* surfaceCache) {
    if (surfaceCache) {
        surfaceCache->clear();
    }
}

} // namespace quarnel
