// An occluder's quad prepared for the shadow rays of one light: the parts of the one-sided ray test
// that do not depend on a ray's direction are computed once, so the bake's inner loop tests a
// sample against an occluder with two crosses fewer per triangle.
#pragma once

#include "geometry/Vec.h"

#include <cmath>

namespace quarnel {

class Tile;

class PreparedOccluder {
public:
    // Takes the tile's stored vertices 0 to 3 and the light's position; the tile needs four.
    void prepare(const Vec& origin, const Tile& tile);

    // segmentHitsQuad from the light along the unit direction, for a segment dist long: whether
    // either triangle is hit no farther than the segment's end.
    bool blocks(const Vec& direction, float dist) const {
        float t = 0.0f;
        bool hit = first.hits(direction, t);
        if (!hit) {
            hit = second.hits(direction, t);
        }
        if (hit && std::fabs(t) > std::fabs(dist)) {
            return false;
        }
        return hit;
    }

private:
    // One triangle for rays from one origin. hits() is rayTriangle with the same float operations
    // in the same order, so it gives the same answers bit for bit.
    struct Triangle {
        Vec e1;       // b - a
        Vec e2;       // c - a
        Vec toOrigin; // origin - a
        Vec q;        // toOrigin x e1
        float e2q;    // e2 . q

        void prepare(const Vec& origin, const Vec& a, const Vec& b, const Vec& c);
        bool hits(const Vec& direction, float& t) const {
            Vec p;
            Vec::cross(direction, e2, p);
            const float det = e1.dot(p);
            if (det > -0.0001f && det < 0.0001f) {
                return false;
            }
            const float u = toOrigin.dot(p);
            if (u < 0.0f || u > det) {
                return false;
            }
            const float v = direction.dot(q);
            if (v < 0.0f || u + v > det) {
                return false;
            }
            t = e2q * (1.0f / det);
            return true;
        }
    };

    Triangle first;  // vertices 0, 1, 2
    Triangle second; // vertices 2, 3, 0
};

} // namespace quarnel
