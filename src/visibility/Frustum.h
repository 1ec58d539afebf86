// A volume of view space bounded by planes whose normals point outwards: the view of the picture,
// its narrowing to a portal, and the cone from a light through a tile, with the tests built on them.
#pragma once

#include "geometry/Line.h"
#include "geometry/Plane.h"
#include "geometry/Vec.h"

#include <array>
#include <cstdint>

namespace quarnel {

class Tile;

class Frustum {
public:
    static constexpr int MaxSidePlanes = 10;
    // Slots of the picture's edges in sidePlanes.
    static constexpr int TopSlot = 0;
    static constexpr int RightSlot = 1;
    static constexpr int BottomSlot = 2;
    static constexpr int LeftSlot = 3;

    // The light-map bake: a 320 x 200 frustum that fromPointAndPolygon then reshapes.
    Frustum();
    // The engine's view, the renderer's and every portal frustum: the picture size in pixels.
    Frustum(std::int32_t width, std::int32_t height);
    virtual ~Frustum() = default;

    // Each constructor, once: derives the distances, corner points and planes from width and height.
    void setup();

    // The particle pass: strictly behind every plane in use (a point on a plane is outside).
    bool containsPoint(const Vec& p) const;
    // The light-map bake's occluder search: false only when all working vertices lie outside one plane.
    bool intersectsTile(const Tile& tile) const;
    // The portal traversal and the sky pass, on working vertices in view space.
    bool isTileVisible(const Tile& tile) const;
    // isTileVisible for the edges of a tile: does the segment cross a face of the frustum at a point
    // inside the faces next to it. Reads side slots 0-3 whatever planeCount is.
    bool intersectsSegment(const Line& line) const;
    // The tile pass, the sky pass and the traversal's portals: clips the working polygon into the
    // tile's clip buffer against the near and far planes and side slots 0-3.
    void clipTile(Tile& tile) const;
    // The traversal, on a freshly constructed frustum, with a portal that clipTile has clipped:
    // the side planes become the planes through the eye and the clipped edges.
    void fromPortal(const Tile& portal);
    // The light-map bake: the cone from point p through the tile's working polygon, closed by the
    // tile's own plane and by the plane through p parallel to it.
    void fromPointAndPolygon(const Vec& p, const Tile& tile);

    std::int32_t fov = 60; // horizontal field of view in whole degrees
    std::int32_t height = 200;
    std::int32_t width = 320;
    std::int32_t depth = 4000;           // from the projection plane to the far plane
    std::int32_t projectionDistance = 0; // depth at which one unit across is one pixel
    std::int32_t farDistance = 0;        // projectionDistance + depth
    Vec eye;                             // start of the central test ray
    Vec aimPoint;                        // end of the central test ray
    Vec apex;                            // the eye point of the traversal's facing test
    float unitDepth = 1.0f;              // depth of the nearest cross-section
    // Cross-section corners, each (right, bottom), (right, top), (left, bottom), (left, top); only
    // the plane construction reads them.
    std::array<Vec, 4> unitCorners;
    std::array<Vec, 4> projectionCorners;
    std::array<Vec, 4> farCorners;
    Vec farCentre;
    std::int32_t planeCount = 4; // side planes in use; the view has 4, a portal its clipped vertex count
    std::array<Plane, MaxSidePlanes> sidePlanes; // slots 0-3: top, right, bottom, left edge of the view
    Plane unitPlane;                             // z = unitDepth, normal (0, 0, -1)
    Plane farPlane;                              // z = farDistance, normal (0, 0, 1)

private:
    // The plane a row of the segment test names: 0-3 a side slot, UnitCode or FarCode.
    static constexpr int UnitCode = 4;
    static constexpr int FarCode = 5;
    const Plane& planeByCode(int code) const;
};

} // namespace quarnel
