#include "lighting/SurfaceCache.h"

#include "lighting/Texture.h"

#include <algorithm>
#include <bit>
#include <new>

namespace quarnel {

namespace {

// The texel bytes the surface of a texture takes: 3 per texel, 4 with a colour key.
std::size_t surfaceBytes(const Texture& texture) {
    // A negative size counts as 0, since the cast would otherwise make it huge. A 64 x 64 texture
    // takes 12288 bytes, or 16384 with a colour key.
    const std::size_t texels = static_cast<std::size_t>(std::max(texture.width, 0)) *
                               static_cast<std::size_t>(std::max(texture.height, 0));
    return texels * (texture.colorKey == -1 ? 3 : 4);
}

} // namespace

SurfaceCache::~SurfaceCache() {
    clear();
}

int SurfaceCache::takeId() {
    const int id = nextId;
    // Wrapping before the largest int avoids overflow and keeps ids from turning negative, so -1
    // stays free for handles that name nothing.
    nextId = nextId == lastId ? 0 : nextId + 1;
    return id;
}

int SurfaceCache::freeSlot() const {
    if (takenSlots >= capacity) {
        return capacity;
    }
    // The lowest free slot, 64 at a time.
    for (int word = 0; word < wordCount; ++word) {
        const std::uint64_t bits = takenBits[static_cast<std::size_t>(word)];
        if (bits != ~std::uint64_t{0}) {
            const int slot = word * 64 + std::countr_one(bits);
            return slot < capacity ? slot : capacity;
        }
    }
    return capacity;
}

void SurfaceCache::markTaken(int slot, bool taken) {
    std::uint64_t& word = takenBits[static_cast<std::size_t>(slot / 64)];
    const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
    if (taken && (word & bit) == 0) {
        word |= bit;
        ++takenSlots;
    } else if (!taken && (word & bit) != 0) {
        word &= ~bit;
        --takenSlots;
    }
}

bool SurfaceCache::fill(Surface& surface, const Texture& texture, const LightMap* lightMap,
                        std::uint8_t level, bool lit) const {
    const bool built =
        lit ? surface.buildLit(texture, lightMap, level, lightTable.data()) : surface.buildUnlit(texture);
    surface.lit = lit;
    surface.level = level;
    // Kept for comparison only and not followed later, so the texture may be deleted while the
    // surface lives on.
    surface.madeFrom = &texture;
    surface.madeFromRevision = texture.getRevision();
    surface.madeWithLightMap = lightMap;
    surface.shareable = built && lightMap == nullptr;
    return built;
}

Surface* SurfaceCache::shareableTwin(const Texture& texture, std::uint8_t level, bool lit) {
    for (std::unique_ptr<Surface>& held : slots) {
        Surface* candidate = held.get();
        // Only a surface that owns its texels qualifies, which keeps sharing one step deep. The
        // revision is needed beside the pointer: a shifted texture has the same address but other
        // texels, and a new texture may reuse a deleted one's address. An unlit match ignores the
        // level.
        if (candidate != nullptr && candidate->shareable && candidate->texelOwner == nullptr &&
            candidate->madeFrom == &texture && candidate->madeFromRevision == texture.getRevision() &&
            candidate->lit == lit && (!lit || candidate->level == level)) {
            return candidate;
        }
    }
    return nullptr;
}

std::unique_ptr<Surface> SurfaceCache::build(int id, const Texture* texture, const LightMap* lightMap,
                                             std::uint8_t level, bool lit, Surface* twin) {
    if (texture == nullptr) {
        return nullptr;
    }
    try {
        auto surface = std::make_unique<Surface>(id);
        if (twin != nullptr) {
            // The size and format are copied because a sharer has to describe the twin's texels
            // while its own pixels stay empty; it may also inherit those texels later.
            surface->format = twin->format;
            surface->width = twin->width;
            surface->height = twin->height;
            surface->widthShift = twin->widthShift;
            surface->lit = lit;
            surface->level = level;
            surface->madeFrom = texture;
            surface->madeFromRevision = texture->getRevision();
            surface->shareable = true;
            surface->texelOwner = twin;
            ++twin->sharers;
            return surface;
        }
        return fill(*surface, *texture, lightMap, level, lit) ? std::move(surface) : nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void SurfaceCache::stopSharing(Surface& surface) {
    if (surface.texelOwner != nullptr) {
        --surface.texelOwner->sharers;
        surface.texelOwner = nullptr;
        return;
    }
    if (surface.sharers == 0) {
        return;
    }
    // The first sharer in slot order inherits. If A is shared by B, C and D, B takes the pixels
    // with 2 sharers, and C and D then point to B. The bytes only change owner, so bytesHeld stays
    // as it is.
    Surface* heir = nullptr;
    for (std::unique_ptr<Surface>& held : slots) {
        Surface* other = held.get();
        if (other == nullptr || other->texelOwner != &surface) {
            continue;
        }
        if (heir == nullptr) {
            heir = other;
            heir->pixels = std::move(surface.pixels);
            heir->texelOwner = nullptr;
            heir->sharers = surface.sharers - 1;
        } else {
            other->texelOwner = heir;
        }
    }
    surface.pixels.clear();
    surface.sharers = 0;
}

void SurfaceCache::release(std::unique_ptr<Surface>& slot) {
    if (slot != nullptr) {
        stopSharing(*slot); // texels that others still read pass to one of them, bytes and all
        bytesHeld -= std::min(bytesHeld, slot->pixels.size());
        slot.reset();
        markTaken(static_cast<int>(&slot - slots.data()), false);
    }
}

SurfaceHandle SurfaceCache::make(const Texture* texture, const LightMap* lightMap, std::uint8_t level,
                                 bool lit) {
    const int id = takeId();
    // A full cache, or a frame that has tried enough, fails before looking for anything.
    if (takenSlots >= capacity || frameMakes >= makesPerFrame) {
        return {id, 0};
    }
    ++frameMakes;
    // A surface that shares another's texels takes no bytes of its own.
    Surface* twin = texture != nullptr && lightMap == nullptr ? shareableTwin(*texture, level, lit) : nullptr;
    if (texture != nullptr && twin == nullptr && surfaceBytes(*texture) > byteBudget - bytesHeld) {
        return {id, 0}; // full by bytes
    }
    const int slot = freeSlot();
    if (slot == capacity) {
        return {id, 0};
    }
    std::unique_ptr<Surface> surface = build(id, texture, lightMap, level, lit, twin);
    if (surface == nullptr) {
        return {id, 0};
    }
    bytesHeld += surface->pixels.size();
    slots[static_cast<std::size_t>(slot)] = std::move(surface);
    markTaken(slot, true);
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
    // Made from this texture revision with this light map at this level already: made again it
    // would be the same bytes (light maps do not change once baked), so it stays as it is.
    if (texture != nullptr && held->lit && held->madeFrom == texture &&
        held->madeFromRevision == texture->getRevision() && held->madeWithLightMap == lightMap &&
        held->level == level) {
        return {id, slot};
    }
    // The frame's rebuild bytes spent: the surface stays as it is until a later frame. The first
    // rebuild of a frame always goes ahead, however large.
    if (texture != nullptr && frameRebuiltBytes > 0 &&
        frameRebuiltBytes + surfaceBytes(*texture) > rebuildBytesPerFrame) {
        frameDeferred = true;
        return {id, slot};
    }
    // Made again in place: a surface that held its own texels keeps their storage.
    stopSharing(*held);
    const std::size_t ownBytes = std::min(bytesHeld, held->pixels.size());
    bool built = false;
    if (texture != nullptr && surfaceBytes(*texture) <= byteBudget - (bytesHeld - ownBytes)) {
        try {
            held->age = 0;
            built = fill(*held, *texture, lightMap, level, true);
        } catch (const std::bad_alloc&) {
            built = false;
        }
    }
    bytesHeld = bytesHeld - ownBytes + held->pixels.size();
    frameRebuiltBytes += held->pixels.size();
    if (!built) {
        release(held);
        return {-1, 0};
    }
    // Rebuilt every frame from a moving texture: not worth sharing.
    held->shareable = false;
    return {id, slot};
}

Surface* SurfaceCache::lookup(int id, int slot) {
    if (slot < 0 || slot >= capacity) {
        return nullptr;
    }
    // The id check rejects stale handles: once a slot is freed and filled again, its new surface
    // carries another id.
    Surface* surface = slots[static_cast<std::size_t>(slot)].get();
    if (surface == nullptr || surface->id != id) {
        return nullptr;
    }
    surface->age = 0;
    return surface;
}

void SurfaceCache::endFrame() {
    endedMakes = frameMakes;
    endedRebuiltBytes = frameRebuiltBytes;
    endedDeferred = frameDeferred;
    frameMakes = 0;
    frameRebuiltBytes = 0;
    frameDeferred = false;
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
    // Every surface goes, so no texels need to pass on; sharers go before what they share.
    for (std::unique_ptr<Surface>& surface : slots) {
        if (surface != nullptr && surface->texelOwner != nullptr) {
            surface.reset();
        }
    }
    for (std::unique_ptr<Surface>& surface : slots) {
        surface.reset();
    }
    takenBits.fill(0);
    takenSlots = 0;
    bytesHeld = 0;
    liveSurfaces = 0;
}

} // namespace quarnel
