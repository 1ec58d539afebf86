// Clipping of a convex polygon against a plane, keeping the part behind it: the tile clip of the
// frustum and the portal narrowing run it for every visible tile and every plane each frame.
#pragma once

#include "geometry/Plane.h"
#include "geometry/Vertex.h"

namespace quarnel {

// Positions one clip can produce; a convex quad cut by the six frustum planes needs at most this.
inline constexpr int ClipScratchSize = 10;

// Keeps the part of vertices[0 .. count - 1] behind the plane and returns its vertex count k;
// vertices[k] becomes the closing copy of vertices[0] when k > 0. capacity is the number of
// entries the buffer holds (at least count + 1 for a full result). Clipped vertices get new
// positions but keep the u, v of their slot. Never writes past the buffer or the shared scratch:
// an input count above capacity - 1 is cut to that, and points beyond ClipScratchSize or beyond
// capacity - 1 are dropped (only a non-convex or overlong polygon gets there).
int clipPolygon(Vertex* vertices, int count, const Plane& plane, int capacity);

} // namespace quarnel
