// Polygon clipping with one scratch array for the whole program (clipping is single-threaded).
#include "geometry/Clipping.h"

#include "geometry/Line.h"

namespace quarnel {

namespace {

Vec scratch[ClipScratchSize]; // the points of the clip in progress

// 1 up to rounding, 0 for an edge of zero length: the parameter range that counts as on the edge.
// Only a crossing at or after the edge's start needs it, so most edges skip its two roots.
float parameterRange(const Line& edge) {
    Vec unit(edge.direction);
    unit.normalize();
    return unit.length();
}

} // namespace

int clipPolygon(Vertex* vertices, int count, const Plane& plane, int capacity) {
    if (count > capacity - 1) {
        count = capacity - 1;
    }
    if (count <= 0) {
        return 0;
    }
    vertices[count].assign(vertices[0]);

    int k = 0;
    for (int i = 0; i < count; ++i) {
        Line edge;
        edge.set(vertices[i], vertices[i + 1]);
        if (plane.classify(vertices[i]) == PlaneSide::Behind && k < ClipScratchSize) {
            scratch[k].assign(vertices[i]);
            ++k;
        }
        float t = 0.0f;
        if (plane.intersect(edge, t) && t >= 0.0f && t <= parameterRange(edge) && k < ClipScratchSize) {
            edge.pointAt(t, scratch[k]);
            ++k;
        }
    }

    if (k > capacity - 1) {
        k = capacity - 1;
    }
    for (int j = 0; j < k; ++j) {
        vertices[j].Vec::assign(scratch[j]);
    }
    if (k > 0) {
        vertices[k].Vec::assign(scratch[0]);
    }
    return k;
}

} // namespace quarnel
