#include "lighting/SurfaceCache.h"

#include "lighting/Texture.h"

#include <new>

namespace quarnel {

SurfaceCache::~SurfaceCache() {
    clear();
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
    const int slot = freeSlot();
    if (slot == capacity) {
        return {id, 0};
    }
    std::unique_ptr<Surface> surface = build(id, texture, lightMap, level, lit);
    if (surface == nullptr) {
        return {id, 0};
    }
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
    held.reset();
    held = build(id, texture, lightMap, level, true);
    if (held == nullptr) {
        return {-1, 0};
    }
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
            surface.reset();
        } else {
            ++liveSurfaces;
        }
    }
}

void SurfaceCache::clear() {
    for (std::unique_ptr<Surface>& surface : slots) {
        surface.reset();
    }
    liveSurfaces = 0;
}

} // namespace quarnel
