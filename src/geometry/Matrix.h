// The 4 x 4 point transform between world and view space. Matrices are never multiplied
// together: each builder loads one elementary transform and chains are applied point by point.
#pragma once

#include "geometry/Vec.h"

namespace quarnel {

class Matrix {
public:
    Matrix() { identity(); }
    virtual ~Matrix() = default;

    void identity() {
        for (float& entry : m) {
            entry = 0.0f;
        }
        m[0] = m[5] = m[10] = m[15] = 1.0f;
    }
    // The rotation builders write every entry except the translation m[12..14], which survives.
    void rotationX(float angle);
    void rotationY(float angle);
    void rotationZ(float angle);
    // Writes m[12..14] only.
    void setTranslation(const Vec& t) {
        m[12] = t.x;
        m[13] = t.y;
        m[14] = t.z;
    }
    // Maps p to (a.p, b.p, c.p): texture axes of a tile.
    void fromRows(const Vec& a, const Vec& b, const Vec& c);
    // Maps p to p.x a + p.y b + p.z c: back from such axes.
    void fromColumns(const Vec& a, const Vec& b, const Vec& c);

    // Transforms p in place, always dividing by w (exactly 1 for the affine matrices the engine builds).
    void transform(Vec& p) const {
        float x = p.x;
        float y = p.y;
        float z = p.z;
        float w = m[3] * x + m[7] * y + m[11] * z + m[15];
        float r = 1.0f / w;
        p.x = (m[0] * x + m[4] * y + m[8] * z + m[12]) * r;
        p.y = (m[1] * x + m[5] * y + m[9] * z + m[13]) * r;
        p.z = (m[2] * x + m[6] * y + m[10] * z + m[14]) * r;
    }

    // Point (x, y, z) contributes x * m[0..3], y * m[4..7], z * m[8..11]; m[12..15] is added.
    float m[16];
};

} // namespace quarnel
