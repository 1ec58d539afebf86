// Reading a tile record and the per-frame operations on its vertex buffers.
#include "world/Tile.h"

#include "geometry/Clipping.h"
#include "geometry/Intersection.h"
#include "io/DataInputStream.h"

namespace quarnel {

Tile::Tile(const Vec& a, const Vec& b, const Vec& c, const Vec& d, TileKind kind) : kind(kind) {
    zoneId = 0;
    targetZone = 0;
    workVertices[0].set(a.x, a.y, a.z, 0.0f, 0.0f);
    workVertices[1].set(b.x, b.y, b.z, 1.0f, 0.0f);
    workVertices[2].set(c.x, c.y, c.z, 1.0f, 1.0f);
    workVertices[3].set(d.x, d.y, d.z, 0.0f, 1.0f);
    workVertices[4].set(a.x, a.y, a.z, 0.0f, 0.0f);
    fromPoints(workVertices[0], workVertices[3], workVertices[1]);
}

bool Tile::load(DataInputStream& stream) {
    kind = static_cast<TileKind>(stream.readInt());
    materialId = stream.readInt();
    zoneId = stream.readInt();
    targetZone = stream.readInt();
    shiftMode = stream.readInt();
    animationId = stream.readInt();
    const bool kept = Polygon::load(stream);
    // Copies vertexCount + 1 vertices, so it has to wait until Polygon::load has run. It also runs
    // for a record that is not kept.
    resetWork();
    return kept;
}

void Tile::clipAgainst(const Plane& plane) {
    // The count goes in and comes out, so successive planes keep cutting down the same buffer;
    // beginClip must refill it before the next round.
    clipCount = clipPolygon(clipVertices.data(), clipCount, plane, ClipSize);
}

void Tile::transformWork(const Matrix& m) {
    // The <= takes in the closing copy: a tile with 4 vertices moves 5. The plane is rebuilt
    // afterwards, as it would otherwise describe the old position.
    for (int i = 0; i <= vertexCount; ++i) {
        m.transform(workVertices[i]);
    }
    fromPoints(workVertices[0], workVertices[2], workVertices[1]);
}

void Tile::transformWork3(const Matrix& m1, const Matrix& m2, const Matrix& m3) {
    // Each vertex passes through all three matrices before the next one, and the plane is rebuilt
    // once instead of after each matrix.
    for (int i = 0; i <= vertexCount; ++i) {
        m1.transform(workVertices[i]);
        m2.transform(workVertices[i]);
        m3.transform(workVertices[i]);
    }
    fromPoints(workVertices[0], workVertices[2], workVertices[1]);
}

bool Tile::intersectsSegment(const Vec& p0, const Vec& p1) const {
    return segmentHitsQuad(workVertices.data(), p0, p1);
}

bool Tile::intersectsSegmentStored(const Vec& p0, const Vec& p1) const {
    return segmentHitsQuad(vertices.data(), p0, p1);
}

} // namespace quarnel
