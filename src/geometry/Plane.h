// The oriented plane normal.p + d = 0 and the point-side test on which visibility, collision and
// light-map occlusion rest. The side the normal points to is the front.
#pragma once

#include "geometry/Line.h"
#include "geometry/Vec.h"

#include <cmath>

namespace quarnel {

// The values count: callers add results and count the ones that are not Behind.
enum class PlaneSide : int { Behind = 0, Front = 1, OnPlane = 2 };

class Plane {
public:
    Plane() = default;
    virtual ~Plane() = default;

    // normal = normalize((b - a) x (c - a)), d = -(a . normal); collinear points give a zero normal.
    void fromPoints(const Vec& a, const Vec& b, const Vec& c);
    void clear() {
        normal.setZero();
        d = 0.0f;
    }
    // normal . p + d, in float.
    float signedDistance(const Vec& p) const { return normal.dot(p) + d; }
    // Front or Behind beyond 0.00001 of the plane, else (also for NaN and a zero normal) OnPlane.
    PlaneSide classify(const Vec& p) const {
        double s = signedDistance(p);
        if (s > 0.00001) {
            return PlaneSide::Front;
        }
        if (s < -0.00001) {
            return PlaneSide::Behind;
        }
        return PlaneSide::OnPlane;
    }
    // Line parameter of the crossing, not limited to [0, 1]; false and t untouched when the
    // line runs parallel (or the normal is zero).
    bool intersect(const Line& line, float& t) const {
        float denom = line.direction.dot(normal);
        if (std::fabs(static_cast<double>(denom)) < 0.00001) {
            return false;
        }
        t = -(line.origin.dot(normal) + d) / denom;
        return true;
    }

    Vec normal; // unit length, or zero for a plane made from collinear points
    float d = 0.0f;
};

} // namespace quarnel
