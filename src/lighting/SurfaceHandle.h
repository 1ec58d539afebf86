// The pair by which a tile (and each of its triangles) names its surface in the surface cache.
// It names a live surface while the slot holds a surface made under the same id.
#pragma once

namespace quarnel {

struct SurfaceHandle {
    int id = -1;  // -1 is never handed out, so the initial handle names no surface
    int slot = 0; // 0 .. SurfaceCache::capacity - 1

    friend bool operator==(const SurfaceHandle&, const SurfaceHandle&) = default;
};

} // namespace quarnel
