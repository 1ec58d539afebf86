// The cache of lit and unlit surfaces: up to 3000 of them, each owned by its slot and named by
// tiles through a SurfaceHandle; surfaces no tile has used for 2000 frames are freed.
#pragma once

#include "base/SingleInstance.h"
#include "lighting/Surface.h"
#include "lighting/SurfaceHandle.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace quarnel {

namespace detail {
// Entry (c, l) at 256 * c + l is (c * l) >> 8; built by the compiler, so a new cache costs nothing.
constexpr std::array<std::uint8_t, 256 * 256> makeLightTable() {
    std::array<std::uint8_t, 256 * 256> table{};
    for (int c = 0; c < 256; ++c) {
        for (int l = 0; l < 256; ++l) {
            table[static_cast<std::size_t>(256 * c + l)] = static_cast<std::uint8_t>((c * l) >> 8);
        }
    }
    return table;
}
} // namespace detail

class LightMap;
class Texture;

class SurfaceCache : public SingleInstance<SurfaceCache> {
public:
    static constexpr int capacity = 3000;
    static constexpr int maxAge = 2000;       // a surface older than this at endFrame is freed
    static constexpr int lastId = 2147483646; // ids run 0 .. lastId and start again
    // Most bytes all surfaces may hold together: 3000 surfaces of a large texture would take
    // gigabytes. A surface that does not fit is not made, as with a full cache.
    static constexpr std::size_t byteBudget = std::size_t(256) << 20;
    // Most make operations one frame may attempt (made or not): as many as the cache holds, which
    // no frame needs more of. Past it a make fails at once, as with a full cache, until endFrame.
    static constexpr int makesPerFrame = capacity;
    // Most texel bytes the rebuilds of shifting textures may build in one frame: sixteen 640 x 400
    // pictures' worth. A rebuild past it (but the frame's first) keeps the surface as it was for
    // this frame.
    static constexpr std::size_t rebuildBytesPerFrame = std::size_t(16) * 640 * 400 * 3;

    // The engine's destructor: frees every surface.
    ~SurfaceCache();
    SurfaceCache(const SurfaceCache&) = delete;
    SurfaceCache& operator=(const SurfaceCache&) = delete;

    // The sky pass: an unlit surface of the texture. With the cache full (every slot taken, or
    // no room in byteBudget for the surface), or a texture that cannot be converted (none, no
    // palette or texels), nothing is made and the result (id, 0) names no surface; the id is
    // used up either way.
    SurfaceHandle makeSurface(const Texture* texture);
    // The tile pass: a surface lit at `level` plus the light map's byte per texel (8-bit sum that
    // wraps), or at `level` alone when lightMap is null. Fails as makeSurface does.
    SurfaceHandle makeLitSurface(const Texture* texture, const LightMap* lightMap, std::uint8_t level);
    // The tile pass, for tiles whose texture shifts: makes the surface named by (id, slot) again
    // under the same handle. (-1, 0) when the handle names no live surface, or when the new
    // surface cannot be made (the old one is then gone).
    SurfaceHandle rebuildLitSurface(const Texture* texture, const LightMap* lightMap, std::uint8_t level,
                                    int id, int slot);
    // The tile pass and the texture mapper: the live surface the handle names, else null. A hit
    // resets the surface's age. Slots outside the cache name nothing.
    Surface* lookup(int id, int slot);
    // The engine, once per frame after the tile pass: ages every surface, frees those older than
    // maxAge and counts the rest.
    void endFrame();
    // A light switch toggled, and the destructor: frees every surface. nextId is kept.
    void clear();
    // The statistics overlay's "Surfaces=%d": surfaces alive at the last endFrame.
    int liveCount() const { return liveSurfaces; }
    // Bytes of texels the cache's surfaces hold now, at most byteBudget.
    std::size_t heldBytes() const { return bytesHeld; }
    // The frame the last endFrame closed: make operations that looked for a slot, texel bytes
    // rebuilt, and whether a rebuild was put off because the frame's rebuild bytes were spent.
    int lastFrameMakes() const { return endedMakes; }
    std::size_t lastFrameRebuiltBytes() const { return endedRebuiltBytes; }
    bool rebuildsDeferred() const { return endedDeferred; }

    // Brightness l / 256 applied to colour byte c: (c * l) >> 8.
    std::uint8_t lightTableEntry(int c, int l) const { return lightTable[256 * c + l]; }
    // The whole table, entry (c, l) at 256 * c + l, as Surface::buildLit takes it.
    const std::uint8_t* lightTableData() const { return lightTable.data(); }

    int nextId = 0; // id of the next make operation
    // Null marks a free slot. Read freely; only the cache takes and frees slots (it keeps count).
    std::array<std::unique_ptr<Surface>, capacity> slots;

private:
    friend class SingleInstance<SurfaceCache>;
    SurfaceCache() = default;

    // Hands out the next id and the first free slot (capacity when the cache is full).
    int takeId();
    int freeSlot() const;
    // Marks a slot taken or free in the count of taken slots.
    void markTaken(int slot, bool taken);
    // The make operations: takes an id, then the first free slot, then builds the surface there.
    SurfaceHandle make(const Texture* texture, const LightMap* lightMap, std::uint8_t level, bool lit);
    // A new surface built from the texture, or null when it cannot be converted or allocated.
    // With a twin (shareableTwin's, found by make) it shows the twin's texels instead of its own.
    std::unique_ptr<Surface> build(int id, const Texture* texture, const LightMap* lightMap,
                                   std::uint8_t level, bool lit, Surface* twin);
    // Builds the surface's texels into its own storage (reused when it has the size already).
    bool fill(Surface& surface, const Texture& texture, const LightMap* lightMap, std::uint8_t level,
              bool lit) const;
    // A live surface holding texels made from the texture's current revision at this light
    // without a light map, or null.
    Surface* shareableTwin(const Texture& texture, std::uint8_t level, bool lit);
    // Before a surface goes or is rebuilt: its texels pass to one of its sharers (whom the others
    // then follow), or it stops sharing another's.
    void stopSharing(Surface& surface);
    // Frees the slot after stopSharing, and the bytes of texels it held alone.
    void release(std::unique_ptr<Surface>& slot);

    static constexpr std::array<std::uint8_t, 256 * 256> lightTable = detail::makeLightTable();

    static constexpr int wordCount = (capacity + 63) / 64;
    std::array<std::uint64_t, wordCount> takenBits{}; // bit s % 64 of word s / 64: slot s holds a surface
    int takenSlots = 0;
    int frameMakes = 0;
    std::size_t frameRebuiltBytes = 0;
    bool frameDeferred = false;
    int endedMakes = 0; // the counts of the frame endFrame closed
    std::size_t endedRebuiltBytes = 0;
    bool endedDeferred = false;
    int liveSurfaces = 0;      // found alive by the last endFrame
    std::size_t bytesHeld = 0; // texel bytes the slots own (a sharer owns none)
};

} // namespace quarnel
