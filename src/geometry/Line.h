// A segment as start point plus unnormalised direction, so parameter 0 is the start and 1 the end.
#pragma once

#include "geometry/Vec.h"

namespace quarnel {

class Line {
public:
    Line() = default;
    virtual ~Line() = default;

    // The segment from a to b.
    void set(const Vec& a, const Vec& b) {
        origin.assign(a);
        Vec::difference(a, b, direction);
    }
    // out = direction * t + origin; out may be any vector, also origin or direction.
    void pointAt(float t, Vec& out) const {
        Vec result(direction);
        result.scale(t);
        result.add(origin);
        out.assign(result);
    }
    // pointAt into point, which it returns.
    const Vec& evaluate(float t) {
        pointAt(t, point);
        return point;
    }

    Vec origin;
    Vec point;     // the last result of evaluate
    Vec direction; // end minus start, not normalised
};

} // namespace quarnel
