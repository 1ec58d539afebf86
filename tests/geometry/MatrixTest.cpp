/*
 * Pins down how a 4x4 matrix is laid out and applied to a point. The tests build a matrix, send a
 * copy of a point through it and compare the result bit for bit, exactly or within a small
 * tolerance. Entries 12 to 14 hold the translation and entry 11 feeds z into w. The rotation
 * builders keep a translation set earlier while fromRows clears it, so the order of calls matters.
 */
#include "geometry/Matrix.h"
#include "geometry/Vec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace quarnel {
namespace {

// Compares bit patterns because float equality would accept 0 for -0. The float values are
// appended since the integers alone are hard to read in a failure.
void expectSameBits(const Vec& a, const Vec& b) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(a.x), std::bit_cast<std::uint32_t>(b.x)) << a.x << " vs " << b.x;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(a.y), std::bit_cast<std::uint32_t>(b.y)) << a.y << " vs " << b.y;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(a.z), std::bit_cast<std::uint32_t>(b.z)) << a.z << " vs " << b.z;
}

// Takes p by value: transform overwrites its argument, and callers go on using their own points,
// some of them const.
Vec transformed(const Matrix& m, Vec p) {
    m.transform(p);
    return p;
}

// The tolerance absorbs the rounded angles: 1.570796 is about 3e-7 short of a quarter turn, so a
// cosine that would be 0 comes out near 3e-7.
void expectNear(const Vec& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-6f);
    EXPECT_NEAR(v.y, y, 1e-6f);
    EXPECT_NEAR(v.z, z, 1e-6f);
}

TEST(Matrix, IdentityLeavesPointsUnchanged) {
    Matrix m;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m.m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    }
    expectSameBits(transformed(m, Vec(1.5f, -2.25f, 1e7f)), Vec(1.5f, -2.25f, 1e7f));
}

// Points with no zero component, so no result is a signed zero that could legitimately differ.
const Vec rotationPoints[] = {{1, 2, 3}, {-0.3f, 17.5f, -4.25f}, {1234.5f, -0.001f, 77.0f}, {-9, -8, -7}};
const float rotationAngles[] = {0.3f, 1.570796f, -2.5f, 3.141592f, 4.712388f, 6.0f};

TEST(Matrix, RotationXAgreesBitForBitWithVecRotateX) {
    for (float angle : rotationAngles) {
        Matrix m;
        m.rotationX(angle);
        for (const Vec& p : rotationPoints) {
            Vec expected(p);
            expected.rotateX(angle);
            SCOPED_TRACE(angle);
            expectSameBits(transformed(m, p), expected);
        }
    }
}

TEST(Matrix, RotationYAgreesBitForBitWithVecRotateY) {
    for (float angle : rotationAngles) {
        Matrix m;
        m.rotationY(angle);
        for (const Vec& p : rotationPoints) {
            Vec expected(p);
            expected.rotateY(angle);
            SCOPED_TRACE(angle);
            expectSameBits(transformed(m, p), expected);
        }
    }
}

TEST(Matrix, RotationsTurnTheAxes) {
    // One matrix serves all three axes, which works because each builder replaces the previous
    // rotation instead of multiplying onto it.
    Matrix m;
    m.rotationY(1.570796f);
    expectNear(transformed(m, Vec(0, 0, 1)), 1, 0, 0);
    m.rotationX(1.570796f);
    expectNear(transformed(m, Vec(0, 1, 0)), 0, 0, 1);
    m.rotationZ(1.570796f);
    expectNear(transformed(m, Vec(1, 0, 0)), 0, 1, 0);
    expectNear(transformed(m, Vec(0, 1, 0)), -1, 0, 0);
}

TEST(Matrix, RotationBuildersOverwriteEverythingButTheTranslation) {
    struct Case {
        const char* name;
        void (Matrix::*build)(float);
    };
    const Case cases[] = {{"x", &Matrix::rotationX}, {"y", &Matrix::rotationY}, {"z", &Matrix::rotationZ}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix fresh;
        (fresh.*c.build)(0.7f);
        Matrix dirty;
        for (float& entry : dirty.m) {
            entry = 42.0f;
        }
        (dirty.*c.build)(0.7f);
        for (int i = 0; i < 16; ++i) {
            // The translation entries must keep their 42. The others must match a fresh build; a
            // stale 42 in m[15], for example, would shrink the results through the division by w.
            if (i >= 12 && i <= 14) {
                EXPECT_EQ(dirty.m[i], 42.0f) << i;
            } else {
                EXPECT_EQ(dirty.m[i], fresh.m[i]) << i;
            }
        }
    }
}

TEST(Matrix, TranslationSurvivesARotationBuilder) {
    Matrix m;
    m.setTranslation(Vec(1, 2, 3));
    expectSameBits(transformed(m, Vec(0, 0, 0)), Vec(1, 2, 3));
    m.rotationY(1.570796f);
    // The rotation acts first and the translation is added after: (0, 0, 1) turns to (1, 0, 0),
    // and adding (1, 2, 3) gives (2, 2, 3).
    expectNear(transformed(m, Vec(0, 0, 1)), 2, 2, 3);
}

TEST(Matrix, FromRowsTakesDotProductsAndFromColumnsCombinesAxes) {
    Matrix unit;
    unit.fromRows(Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 0, 1));
    Matrix identity;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(unit.m[i], identity.m[i]) << i;
    }

    Vec a(1, 2, 3), b(-1, 0, 2), c(0.5f, 4, -1);
    Vec p(2, -3, 5);
    Matrix rows;
    rows.setTranslation(Vec(9, 9, 9)); // a builder starting over clears it
    rows.fromRows(a, b, c);
    Vec r = transformed(rows, p);
    EXPECT_EQ(r.x, 11.0f);  // 2 - 6 + 15
    EXPECT_EQ(r.y, 8.0f);   // -2 + 0 + 10
    EXPECT_EQ(r.z, -16.0f); // 1 - 12 - 5

    Matrix columns;
    columns.fromColumns(a, b, c);
    Vec q = transformed(columns, p);
    EXPECT_EQ(q.x, 7.5f);  // 2 + 3 + 2.5
    EXPECT_EQ(q.y, 24.0f); // 4 + 0 + 20
    EXPECT_EQ(q.z, -5.0f); // 6 - 6 - 5
    EXPECT_EQ(columns.m[15], 1.0f);
    EXPECT_EQ(columns.m[3], 0.0f);
}

TEST(Matrix, TransformSumsLeftToRight) {
    // x' = ((m0 x + m4 y) + m8 z) + m12 in float: the 1 survives only where the two 1e8 terms
    // cancel before it is added.
    Matrix m;
    m.fromRows(Vec(1, 1, 1), Vec(0, 1, 0), Vec(0, 0, 1));
    EXPECT_EQ(transformed(m, Vec(1e8f, -1e8f, 1)).x, 1.0f);
    // Floats near 1e8 are 8 apart, so 1 + 1e8 rounds back to 1e8 and the sum ends at 0.
    EXPECT_EQ(transformed(m, Vec(1, 1e8f, -1e8f)).x, 0.0f);
}

TEST(Matrix, TransformDividesByW) {
    Matrix m;
    m.m[11] = 1.0f; // w = z + 1
    Vec p = transformed(m, Vec(4, 6, 1));
    EXPECT_EQ(p.x, 2.0f);
    EXPECT_EQ(p.y, 3.0f);
    EXPECT_EQ(p.z, 0.5f);
}

} // namespace
} // namespace quarnel
