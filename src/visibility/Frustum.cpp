// Construction of the view, portal and light frusta and the point, tile and segment tests on them.
#include "visibility/Frustum.h"

#include "base/Logging.h"
#include "base/PortableMath.h"
#include "world/Tile.h"

#include <cmath>
#include <cstdio>

namespace quarnel {

namespace {

// The segment test's rows: the crossed plane, then the four planes the crossing point must lie behind.
// Codes 0-3 are side slots, 4 the unit plane, 5 the far plane.
struct SegmentRow {
    int crossed;
    int checks[4];
};

// Each row leaves out the crossed plane, since a point on it would not count as behind, and the
// opposite plane. Row {1, {2, 5, 4, 0}} crosses the right plane and checks bottom, far, unit and
// top, but not left.
constexpr SegmentRow segmentRows[6] = {
    {1, {2, 5, 4, 0}}, {3, {2, 5, 4, 0}}, {0, {3, 1, 5, 4}},
    {2, {3, 1, 5, 4}}, {4, {3, 2, 1, 0}}, {5, {3, 2, 1, 0}},
};

// How many of the points lie not behind the plane (on it or in front).
int countNotBehind(const Plane& plane, const Vertex* points, int n) {
    int count = 0;
    for (int i = 0; i < n; ++i) {
        if (plane.classify(points[i]) != PlaneSide::Behind) {
            ++count;
        }
    }
    return count;
}

// The central ray's end, a hundred times as far as the midpoint of vertices 0 and 2.
Vec farMidpoint(const Vec& first, const Vec& third) {
    // For (0, 0, 10) and (4, 2, 10) the midpoint is (2, 1, 10) and the result (200, 100, 1000).
    // The scaling is about the origin, where setup puts eye, so the ray grows longer without
    // turning.
    Vec result;
    Vec::difference(first, third, result);
    result.scale(0.5f);
    result.add(first);
    result.scale(100.0f);
    return result;
}

} // namespace

Frustum::Frustum() {
    setup();
}

Frustum::Frustum(std::int32_t width, std::int32_t height) : height(height), width(width) {
    setup();
}

const Plane& Frustum::planeByCode(int code) const {
    if (code == UnitCode) {
        return unitPlane;
    }
    if (code == FarCode) {
        return farPlane;
    }
    return sidePlanes[code];
}

void Frustum::setup() {
    planeCount = 4;
    eye.setZero();
    aimPoint.set(0.0f, 0.0f, 500.0f);
    apex.setZero();
    for (Plane& plane : sidePlanes) {
        plane.clear();
    }
    unitPlane.clear();
    farPlane.clear();
    for (int i = 0; i < 4; ++i) {
        unitCorners[i].setZero();
        projectionCorners[i].setZero();
        farCorners[i].setZero();
    }
    farCentre.setZero();

    float hw = static_cast<float>(width) * 0.5f;
    float hh = static_cast<float>(height) * 0.5f;
    // Whole numbers throughout: half drops an odd degree and projectionDistance its fraction. At
    // 320 x 200 and 60 degrees, 160 / tan 30 is 277.1, giving 277 and a farDistance of 4277.
    std::int32_t half = fov / 2;
    float t = static_cast<float>(PortableMath::tan(static_cast<double>(degToRad(static_cast<float>(half)))));
    projectionDistance = static_cast<std::int32_t>(hw / t);
    farDistance = depth + projectionDistance;

    float p = static_cast<float>(projectionDistance);
    float f = static_cast<float>(farDistance);
    float inv = 1.0f / p;
    // Similar triangles carry the picture's half size out to the far plane: 100 * 4277 / 277 is
    // about 1544, and 160 * 4277 / 277 about 2470.
    float fh = inv * hh * f;
    float fw = inv * hw * f;

    unitCorners = {Vec(hw, -hh, unitDepth), Vec(hw, hh, unitDepth), Vec(-hw, -hh, unitDepth),
                   Vec(-hw, hh, unitDepth)};
    projectionCorners = {Vec(hw, -hh, p), Vec(hw, hh, p), Vec(-hw, -hh, p), Vec(-hw, hh, p)};
    farCorners = {Vec(fw, -fh, f), Vec(fw, fh, f), Vec(-fw, -fh, f), Vec(-fw, fh, f)};
    farCentre.set(0.0f, 0.0f, f);

    // The order of the three points decides which way a normal points. Swapping two of them would
    // exchange inside and outside for that plane in every test.
    unitPlane.fromPoints(unitCorners[2], unitCorners[3], unitCorners[0]);
    farPlane.fromPoints(farCorners[0], farCorners[1], farCorners[2]);
    sidePlanes[TopSlot].fromPoints(projectionCorners[1], projectionCorners[3], farCorners[1]);
    sidePlanes[RightSlot].fromPoints(projectionCorners[0], projectionCorners[1], farCorners[0]);
    sidePlanes[BottomSlot].fromPoints(projectionCorners[2], projectionCorners[0], farCorners[2]);
    sidePlanes[LeftSlot].fromPoints(farCorners[2], farCorners[3], projectionCorners[2]);

    // The central ray spans the whole depth of the view, so that a tile covering the whole picture
    // is seen wherever it lies before the far plane. fromPortal and fromPointAndPolygon set their own.
    aimPoint.assign(farCentre);
}

bool Frustum::containsPoint(const Vec& p) const {
    for (int i = 0; i < planeCount; ++i) {
        if (sidePlanes[i].classify(p) != PlaneSide::Behind) {
            return false;
        }
    }
    if (unitPlane.classify(p) != PlaneSide::Behind) {
        return false;
    }
    return farPlane.classify(p) == PlaneSide::Behind;
}

bool Frustum::intersectsTile(const Tile& tile) const {
    const int n = tile.vertexCount;
    const Vertex* w = tile.workVertices.data();
    if (countNotBehind(unitPlane, w, n) == n) {
        return false;
    }
    if (countNotBehind(farPlane, w, n) == n) {
        return false;
    }
    // One plane alone must have all the vertices on or in front of it, so a tile passing outside a
    // corner of the frustum can still return true.
    for (int i = 0; i < planeCount; ++i) {
        if (countNotBehind(sidePlanes[i], w, n) == n) {
            return false;
        }
    }
    return true;
}

// Three signs of visibility are tried in turn: a vertex inside, an edge through a face and, for a
// tile so large that neither occurs, the central ray from eye to aimPoint hitting it.
bool Frustum::isTileVisible(const Tile& tile) const {
    const Vertex* w = tile.workVertices.data();
    // Four vertices whatever the count: a triangle's vertex 3 is its closing copy.
    if (countNotBehind(unitPlane, w, 4) == 4) {
        return false;
    }
    for (int i = 0; i < tile.vertexCount; ++i) {
        if (containsPoint(w[i])) {
            return true;
        }
    }
    for (int i = 0; i < tile.vertexCount; ++i) {
        Line edge;
        // The last edge ends at w[vertexCount], so the working vertices must be closed by a copy
        // of the first.
        edge.set(w[i], w[i + 1]);
        if (intersectsSegment(edge)) {
            return true;
        }
    }
    return tile.intersectsSegment(eye, aimPoint);
}

bool Frustum::intersectsSegment(const Line& line) const {
    // unit is a copy, so line.direction keeps its own length. The normalised copy measures about
    // 1, which limits t to the range from 0 to about 1.
    Vec unit(line.direction);
    unit.normalize();
    float len = unit.length();
    for (const SegmentRow& row : segmentRows) {
        float t = 0.0f;
        if (!planeByCode(row.crossed).intersect(line, t) || t < 0.0f || t > len) {
            continue;
        }
        Vec point;
        line.pointAt(t, point);
        int sum = 0;
        for (int code : row.checks) {
            sum += static_cast<int>(planeByCode(code).classify(point));
        }
        if (sum == 0) {
            return true;
        }
    }
    return false;
}

void Frustum::clipTile(Tile& tile) const {
    tile.beginClip();
    tile.clipAgainst(unitPlane);
    tile.clipAgainst(farPlane);
    tile.clipAgainst(sidePlanes[LeftSlot]);
    tile.clipAgainst(sidePlanes[RightSlot]);
    tile.clipAgainst(sidePlanes[TopSlot]);
    tile.clipAgainst(sidePlanes[BottomSlot]);
}

void Frustum::fromPortal(const Tile& portal) {
    const int n = portal.clipCount;
    const Vertex* c = portal.clipVertices.data();
    // Every edge is measured before any plane changes, so one edge shorter than 1 leaves the
    // frustum as it was: for the traversal, the full view of the picture and not a mix of old and
    // new planes.
    for (int i = 0; i < n; ++i) {
        Vec edge;
        Vec::difference(c[i], c[i + 1], edge);
        // Squares summed z, y, x, as dot does.
        float len = std::sqrt(edge.dot(edge));
        if (len < 1.0f) {
            Logging* log = Logging::instance();
            if (log != nullptr && log->isDebugEnabled()) {
                char message[96];
                std::snprintf(message, sizeof message, "Portalfrustum skipped len=%lf",
                              static_cast<double>(len));
                log->debug(message);
            }
            return;
        }
    }
    // A convex tile of four corners gains at most one vertex from each cut in clipTile, so n
    // reaches at most 4 + 6 = 10, the size of sidePlanes.
    planeCount = n;
    const Vec origin;
    for (int i = 0; i < n; ++i) {
        sidePlanes[i].fromPoints(origin, c[i], c[i + 1]);
    }
    aimPoint = farMidpoint(c[0], c[2]);
}

void Frustum::fromPointAndPolygon(const Vec& p, const Tile& tile) {
    const int n = tile.vertexCount;
    const Vertex* w = tile.workVertices.data();
    planeCount = n;
    for (int i = 0; i < n; ++i) {
        sidePlanes[i].fromPoints(p, w[i], w[i + 1]);
    }
    // The vertices run 0, 2, 1 here but 0, 1, 2 for unitPlane below, so the two normals are
    // opposite and the cone lies between the planes.
    farPlane.fromPoints(w[0], w[2], w[1]);
    // Shifts the tile's plane to p by taking w[0] - p off the other vertices: with p (0, 0, 0),
    // w[0] (0, 0, 10) and w[1] (4, 0, 10), second becomes (4, 0, 0).
    Vec offset;
    Vec::difference(p, w[0], offset);
    Vec second(w[1]);
    second.subtract(offset);
    Vec third(w[2]);
    third.subtract(offset);
    unitPlane.fromPoints(p, second, third);
    aimPoint = farMidpoint(w[0], w[2]);
}

} // namespace quarnel
