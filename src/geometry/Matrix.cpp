// The matrix builders; cosine and sine are taken in double and rounded to float, cosine first.
#include "geometry/Matrix.h"

#include "base/PortableMath.h"

#include <cmath>

namespace quarnel {

namespace {

struct CosSin {
    float c;
    float s;
};

// One pair serves all the matrix entries that a rotation needs, so the entries of one builder
// can't disagree by rounding.
CosSin cosSinOf(float angle) {
    CosSin r;
    r.c = static_cast<float>(PortableMath::cos(static_cast<double>(angle)));
    r.s = static_cast<float>(PortableMath::sin(static_cast<double>(angle)));
    return r;
}

// Everything but the translation m[12..14] becomes 0.
void clearKeepingTranslation(float* m) {
    for (int i = 0; i < 12; ++i) {
        m[i] = 0.0f;
    }
    m[15] = 0.0f;
}

} // namespace

void Matrix::rotationX(float angle) {
    CosSin cs = cosSinOf(angle);
    clearKeepingTranslation(m);
    m[5] = cs.c;
    m[10] = cs.c;
    m[6] = cs.s;
    // The result is y' = c * y - s * z and z' = s * y + c * z, so a quarter turn takes (0, 1, 0)
    // to about (0, 0, 1).
    m[9] = -cs.s;
    m[0] = 1.0f;
    // The clearing zeroed this entry; without the 1, transform would divide by a w of 0.
    m[15] = 1.0f;
}

void Matrix::rotationY(float angle) {
    CosSin cs = cosSinOf(angle);
    clearKeepingTranslation(m);
    m[0] = cs.c;
    m[10] = cs.c;
    m[8] = cs.s;
    m[2] = -cs.s;
    m[5] = 1.0f;
    m[15] = 1.0f;
}

void Matrix::rotationZ(float angle) {
    CosSin cs = cosSinOf(angle);
    clearKeepingTranslation(m);
    m[0] = cs.c;
    m[5] = cs.c;
    m[1] = cs.s;
    m[4] = -cs.s;
    m[10] = 1.0f;
    m[15] = 1.0f;
}

void Matrix::fromRows(const Vec& a, const Vec& b, const Vec& c) {
    // This resets the translation too, unlike in the rotation builders, so setTranslation has to
    // come after this call.
    identity();
    m[0] = a.x;
    m[4] = a.y;
    m[8] = a.z;
    m[1] = b.x;
    m[5] = b.y;
    m[9] = b.z;
    m[2] = c.x;
    m[6] = c.y;
    m[10] = c.z;
}

// The transpose of fromRows; it undoes that mapping only when a, b and c are perpendicular unit
// vectors.
void Matrix::fromColumns(const Vec& a, const Vec& b, const Vec& c) {
    identity();
    m[0] = a.x;
    m[1] = a.y;
    m[2] = a.z;
    m[4] = b.x;
    m[5] = b.y;
    m[6] = b.z;
    m[8] = c.x;
    m[9] = c.y;
    m[10] = c.z;
}

} // namespace quarnel
