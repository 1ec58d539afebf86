// One convex piece of a zone's boundary (floor, wall or portal) with everything a frame needs
// for it: the working vertices moved into view space, the clip buffer, texel coordinates and
// triangles for the renderer, its light levels and light map, and its surface-cache handle.
#pragma once

#include "geometry/Matrix.h"
#include "geometry/Polygon.h"
#include "geometry/Triangle.h"
#include "geometry/Vec.h"
#include "geometry/Vertex.h"
#include "lighting/LightMap.h"

#include <array>
#include <cstdint>
#include <memory>

namespace quarnel {

class DataInputStream;

// The tile kinds of the level file, by their numbers there; a tile keeps any other number it reads.
enum class TileKind : std::int32_t { Floor = 1, Wall = 2, Portal = 3 };

class Tile : public Polygon {
public:
    // Fixed buffer sizes from the polygon's 4 vertices: a clip adds at most one vertex per plane.
    static constexpr int WorkSize = MaxVertices + 1;
    static constexpr int ClipSize = 2 * MaxVertices + 1;
    static constexpr int TexelSize = 2 * MaxVertices + 2;
    static constexpr int TriangleSize = 2 * MaxVertices + 1;
    static constexpr int LightGridSide = 33;

    // Zone::load makes each tile before it reads the record.
    Tile() = default;
    // The sky box's faces: corners a, b, c, d with (u, v) (0,0), (1,0), (1,1), (0,1), closed with a copy
    // of a; the plane comes from working vertices 0, 3, 1. The stored vertices are left to storeWork.
    Tile(const Vec& a, const Vec& b, const Vec& c, const Vec& d, TileKind kind);
    virtual ~Tile() = default;

    // Reads one tile record: the six ints, then the vertex block; the working vertices then equal
    // the stored ones.
    // False when the vertex count was unusable (the record was passed over, the tile is to be
    // dropped); read failures propagate to the caller.
    bool load(DataInputStream& stream);

    // Working vertices := stored vertices, so a frame's transforms start from the world again.
    void resetWork() {
        for (int i = 0; i <= vertexCount; ++i) {
            workVertices[i].assign(vertices[i]);
        }
    }
    // Stored vertices := working vertices, for a tile built in its working vertices (the sky box's).
    void storeWork() {
        for (int i = 0; i <= vertexCount; ++i) {
            vertices[i].assign(workVertices[i]);
        }
    }
    // Starts a clip: clip buffer := working polygon.
    void beginClip() {
        for (int i = 0; i <= vertexCount; ++i) {
            clipVertices[i].assign(workVertices[i]);
        }
        clipCount = vertexCount;
    }
    // Keeps the part of the clip buffer behind the plane.
    void clipAgainst(const Plane& plane);
    // Moves every working vertex (the closing copy too) and recomputes the plane from working
    // vertices 0, 2, 1.
    void transformWork(const Matrix& m);
    // The view transform: m1, then m2, then m3 per vertex, then the plane.
    void transformWork3(const Matrix& m1, const Matrix& m2, const Matrix& m3);
    // Whether the segment passes through the working polygon from its behind side.
    bool intersectsSegment(const Vec& p0, const Vec& p1) const;
    // The same test on the stored (world-space) vertices.
    bool intersectsSegmentStored(const Vec& p0, const Vec& p1) const;
    // A portal of material 0 is open: the view passes through it and nothing of it is drawn.
    bool isOpenPortal() const { return kind == TileKind::Portal && materialId == 0; }

    std::int32_t surfaceId = -1; // surface-cache handle with surfaceSlot; -1 names no surface
    std::int32_t surfaceSlot = 0;
    TileKind kind = TileKind{0};             // Floor, Wall or Portal; unknown kinds as read
    std::int32_t materialId = 0;             // position in the material manager; a portal with 0 is not drawn
    std::int32_t zoneId = 0;                 // zone the tile belongs to
    std::int32_t targetZone = 0;             // for a portal, the zone behind it
    std::int32_t shiftMode = 0;              // texture shift mode; 0 = no shift
    std::int32_t animationId = 0;            // animation that places the tile; -1 = none
    std::array<Vertex, WorkSize> workVertices; // vertexCount + 1 used; the last is the copy of the first
    std::int32_t clipCount = 0;                // vertices in clipVertices, plus the closing copy
    std::array<Vertex, ClipSize> clipVertices; // view space
    std::array<float, TexelSize> texelU{};     // texel column per clip vertex (renderer hand-off)
    std::array<float, TexelSize> texelV{};     // texel row per clip vertex
    std::int32_t triangleCount = 0;            // entries of triangles in use: clipCount - 2
    std::array<Triangle, TriangleSize> triangles;
    float ambientLevel = 1.0f;
    float directionalLevel = 0.0f;
    std::unique_ptr<LightMap> lightMap; // null until a point light reaches the tile
    bool lightGridUsed = false;         // any light sample is not 0
    std::array<std::uint8_t, LightGridSide * LightGridSide> lightGrid{}; // sample (a, b) at a * 33 + b
};

} // namespace quarnel
