#include "lighting/SurfaceCache.h"

#include "lighting/Texture.h"

#include <algorithm>
#include <new>

namespace quarnel {

namespace {

// The texel bytes the surface of a texture takes: 3 per texel, 4 with a colour key.
std::size_t surfaceBytes(const Texture& texture) {
    const std::size_t texels = static_cast<std::size_t>(std::max(texture.width, 0)) *
                               static_cast<std::size_t>(std::max(texture.height, 0));
    return texels * (texture.colorKey == -1 ? 3 : 4);
}

} // namespace

SurfaceCache::~SurfaceCache() {
    clear();
}

void SurfaceCache::release(std::unique_ptr<Surface>& slot) {
    if (slot != nullptr) {
        bytesHeld -= std::min(bytesHeld, slot->pixels.size());
        slot.reset();
    }
}

int SurfaceCache::takeId() {
    const int id = nextId;
    nextId = nextId == lastId ? 0 : nextId + 1;
    return id;
}

int SurfaceCache::freeSlot() const {
    int slot = 0;
    while (slot < capacity && slots[static_cast<std::size_t>(slot)] != nullptr) {
        ++slot;
    }
    return slot;
}

std::unique_ptr<Surface> SurfaceCache::build(int id, const Texture* texture, const LightMap* lightMap,
                                             std::uint8_t level, bool lit) const {
    if (texture == nullptr) {
        return nullptr;
    }
    try {
        auto surface = std::make_unique<Surface>(id);
        const bool built = lit ? surface->buildLit(*texture, lightMap, level, lightTable.data())
                               : surface->buildUnlit(*texture);
        return built ? std::move(surface) : nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

SurfaceHandle SurfaceCache::make(const Texture* texture, const LightMap* lightMap, std::uint8_t level,
                                 bool lit) {
    const int id = takeId();
    if (texture != nullptr && surfaceBytes(*texture) > byteBudget - bytesHeld) {
        return {id, 0}; // full by bytes
    }
    const int slot = freeSlot();
    if (slot == capacity) {
        return {id, 0};
    }
    std::unique_ptr<Surface> surface = build(id, texture, lightMap, level, lit);
    if (surface == nullptr) {
        return {id, 0};
    }
    bytesHeld += surface->pixels.size();
    slots[static_cast<std::size_t>(slot)] = std::move(surface);
    return {id, slot};
}

SurfaceHandle SurfaceCache::makeSurface(const Texture* texture) {
    return make(texture, nullptr, 0, false);
}

SurfaceHandle SurfaceCache::makeLitSurface(const Texture* texture, const LightMap* lightMap,
                                           std::uint8_t level) {
    return make(texture, lightMap, level, true);
}

SurfaceHandle SurfaceCache::rebuildLitSurface(const Texture* texture, const LightMap* lightMap,
                                              std::uint8_t level, int id, int slot) {
    if (lookup(id, slot) == nullptr) {
        return {-1, 0};
    }
    std::unique_ptr<Surface>& held = slots[static_cast<std::size_t>(slot)];
    release(held);
    if (texture != nullptr && surfaceBytes(*texture) > byteBudget - bytesHeld) {
        return {-1, 0};
    }
    held = build(id, texture, lightMap, level, true);
    if (held == nullptr) {
        return {-1, 0};
    }
    bytesHeld += held->pixels.size();
    return {id, slot};
}

Surface* SurfaceCache::lookup(int id, int slot) {
    if (slot < 0 || slot >= capacity) {
        return nullptr;
    }
    Surface* surface = slots[static_cast<std::size_t>(slot)].get();
    if (surface == nullptr || surface->id != id) {
        return nullptr;
    }
    surface->age = 0;
    return surface;
}

void SurfaceCache::endFrame() {
    liveSurfaces = 0;
    for (std::unique_ptr<Surface>& surface : slots) {
        if (surface == nullptr) {
            continue;
        }
        surface->age += 1;
        if (surface->age > maxAge) {
            release(surface);
        } else {
            ++liveSurfaces;
        }
    }
}

void SurfaceCache::clear() {
    for (std::unique_ptr<Surface>& surface : slots) {
        surface.reset();
    }
    bytesHeld = 0;
    liveSurfaces = 0;
}

} // namespace quarnel
