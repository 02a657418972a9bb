/*
 * Checks the arithmetic, conversions and text output of Maya's matrix, point, vector, colour and
 * type-id classes, using small inputs whose results can be worked out by hand. The cases share no
 * mutable state, so they can run in any order; matrices are built by the helpers in the anonymous
 * namespace. Results that are exact in binary are compared with equality, while those that pass
 * through trigonometry, inversion or narrowing are compared within a tolerance. Degenerate input,
 * such as singular matrices, zero vectors and points with w of 0, must give a defined result.
 */
#include <maya/MColor.h>
#include <maya/MFloatMatrix.h>
#include <maya/MFloatPoint.h>
#include <maya/MFloatVector.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MTypeId.h>
#include <maya/MVector.h>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A default matrix is the identity, so only the offset has to be written. It goes in the last row
// because points multiply from the left: [px py pz 1] picks that row up through its final 1.
MMatrix translation(double x, double y, double z) {
    MMatrix m;
    m(3, 0) = x;
    m(3, 1) = y;
    m(3, 2) = z;
    return m;
}

// Element (3, 3) stays 1, so w is unchanged and the determinant is s cubed.
MMatrix uniformScale(double s) {
    MMatrix m;
    m(0, 0) = m(1, 1) = m(2, 2) = s;
    return m;
}

// Rotation about Z for row vectors: the x axis turns towards y.
MMatrix rotationZ(double radians) {
    MMatrix m;
    m(0, 0) = std::cos(radians);
    m(0, 1) = std::sin(radians);
    m(1, 0) = -std::sin(radians);
    m(1, 1) = std::cos(radians);
    return m;
}

// Taking the table by reference to a 4x4 array keeps both extents in the type, so a table of
// another size does not compile.
MMatrix fromRows(const double (&rows)[4][4]) {
    return MMatrix(rows);
}

} // namespace

TEST(MMatrix, ProductAppliesLeftMatrixFirstToRowVectors) {
    const MPoint p(1.0, 0.0, 0.0);
    const MMatrix move = translation(1.0, 2.0, 3.0);
    const MMatrix twice = uniformScale(2.0);

    EXPECT_TRUE((p * (move * twice)).isEquivalent(MPoint(4.0, 4.0, 6.0))); // moved, then scaled
    EXPECT_TRUE((p * (twice * move)).isEquivalent(MPoint(3.0, 2.0, 3.0))); // scaled, then moved
    EXPECT_TRUE(((p * move) * twice).isEquivalent(p * (move * twice)));
    EXPECT_EQ(MMatrix() * move, move);
    EXPECT_EQ(MMatrix::identity, MMatrix());

    MMatrix accumulated = move;
    accumulated *= twice;
    EXPECT_EQ(accumulated, move * twice);
    // Transposing carries the x offset from (3, 0) to (0, 3).
    EXPECT_EQ(move.transpose()(0, 3), 1.0);
}

TEST(MMatrix, RotationThenTranslationMovesPointsButOnlyRotatesVectors) {
    const MMatrix transform = rotationZ(kPi / 2.0) * translation(10.0, 0.0, 5.0);

    EXPECT_TRUE((MPoint(1.0, 0.0, 0.0) * transform).isEquivalent(MPoint(10.0, 1.0, 5.0)));
    // A vector has no w, so the translation row adds nothing to it.
    EXPECT_TRUE((MVector::xAxis * transform).isEquivalent(MVector::yAxis));

    // A homogeneous point keeps its w through the product; its cartesian form is the same position.
    MPoint weighted = MPoint(2.0, 0.0, 0.0, 2.0) * transform;
    // Rotation gives (0, 2, 0, 2); translation then adds its offset times w, giving (20, 2, 10,
    // 2), which divides down to (10, 1, 5).
    EXPECT_DOUBLE_EQ(weighted.w, 2.0);
    EXPECT_TRUE(weighted.cartesianize().isEquivalent(MPoint(10.0, 1.0, 5.0)));

    MPoint moved(1.0, 0.0, 0.0);
    moved *= transform;
    EXPECT_TRUE(moved.isEquivalent(MPoint(10.0, 1.0, 5.0)));
}

TEST(MMatrix, InverseOfGeneralMatricesGivesIdentity) {
    // A projective matrix (non-zero last column), one that needs pivoting (zero leading element),
    // and an affine transform with a small scale next to a large translation.
    const double projective[4][4] = {{2, -1, 0, 0.5}, {1, 3, 2, 0}, {0, 1, 4, -1}, {5, 0, 1, 2}};
    const double zeroDiagonal[4][4] = {{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {3, 4, 5, 1}};
    // Translation comes last so that the 1.0e-3 scale does not shrink it.
    const MMatrix affine = uniformScale(1.0e-3) * rotationZ(0.3) * translation(1.0e3, -2.0e3, 50.0);

    for (const MMatrix& m : {fromRows(projective), fromRows(zeroDiagonal), affine}) {
        SCOPED_TRACE(::testing::Message() << m);
        // A singular matrix would return the identity as its inverse, making the checks below
        // misleading, so the test stops here instead.
        ASSERT_FALSE(m.isSingular());
        const MMatrix inverse = m.inverse();
        EXPECT_TRUE((m * inverse).isEquivalent(MMatrix::identity, 1.0e-9));
        EXPECT_TRUE((inverse * m).isEquivalent(MMatrix::identity, 1.0e-9));
        EXPECT_NEAR(inverse.det4x4() * m.det4x4(), 1.0, 1.0e-9);
    }
    // The upper 3x3 block is a cyclic permutation, equal to two row swaps, so the sign must come
    // out as +1.
    EXPECT_NEAR(fromRows(zeroDiagonal).det4x4(), 1.0, 1.0e-12);
    // Rotation has determinant 1, leaving the scale cubed: (1.0e-3)^3 = 1.0e-9.
    EXPECT_NEAR(affine.det3x3(), 1.0e-9, 1.0e-18);
}

TEST(MMatrix, SingularMatrixHasNoInverseAndYieldsIdentityWithoutNaN) {
    // No two rows are equal, but the first plus the third is twice the second, so the rows are
    // dependent.
    const double repeatedRow[4][4] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {0, 0, 0, 1}};
    const double zeros[4][4] = {};
    MMatrix flattened = uniformScale(1.0);
    flattened(2, 2) = 0.0;

    for (const MMatrix& m : {fromRows(repeatedRow), fromRows(zeros), flattened}) {
        SCOPED_TRACE(::testing::Message() << m);
        EXPECT_TRUE(m.isSingular());
        EXPECT_NEAR(m.det4x4(), 0.0, 1.0e-12);
        // The identity is also a legitimate inverse, so only isSingular() tells the two cases
        // apart.
        EXPECT_EQ(m.inverse(), MMatrix::identity);
    }
    // Small but regular scales are not singular.
    EXPECT_FALSE(uniformScale(1.0e-4).isSingular());
}

TEST(MPoint, ArithmeticWithVectorsAndOtherPoints) {
    const MPoint a(1.0, 2.0, 3.0);
    const MPoint b(4.0, 6.0, 3.0);
    const MVector ab = b - a;
    EXPECT_EQ(ab, MVector(3.0, 4.0, 0.0));
    EXPECT_EQ(a + ab, b);
    EXPECT_EQ(b - ab, a);
    EXPECT_DOUBLE_EQ(a.distanceTo(b), 5.0);
    // Scaling touches x, y and z only; scaling w as well would leave the position where it was.
    EXPECT_EQ(a * 2.0, MPoint(2.0, 4.0, 6.0, 1.0));
    EXPECT_EQ(a / 2.0, MPoint(0.5, 1.0, 1.5, 1.0));
    EXPECT_EQ(MPoint(), MPoint::origin);
    EXPECT_EQ(a[3], 1.0);

    // Differences and distances are between cartesian positions, whatever the w.
    const MPoint bHomogeneous(8.0, 12.0, 6.0, 2.0);
    EXPECT_TRUE((bHomogeneous - a).isEquivalent(ab));
    EXPECT_DOUBLE_EQ(a.distanceTo(bHomogeneous), 5.0);
    EXPECT_TRUE(bHomogeneous.isEquivalent(b));
    // Equality compares the raw components, w included, although both describe the position (4, 6,
    // 3).
    EXPECT_NE(bHomogeneous, b);

    MPoint rational = bHomogeneous;
    rational.rationalize();
    // rationalize() divides x, y and z by w but keeps w at 2; homogenize() multiplies them back to
    // (8, 12, 6, 2).
    EXPECT_EQ(rational, MPoint(4.0, 6.0, 3.0, 2.0));
    rational.homogenize();
    EXPECT_EQ(rational, bHomogeneous);

    // A point at infinity has no cartesian form and stays finite.
    MPoint atInfinity(1.0, 2.0, 3.0, 0.0);
    EXPECT_EQ(atInfinity.cartesianize(), MPoint(1.0, 2.0, 3.0, 0.0));
}

TEST(MVector, ProductsLengthsAndAngles) {
    const MVector v(3.0, 4.0, 0.0);
    EXPECT_DOUBLE_EQ(v.length(), 5.0);
    EXPECT_DOUBLE_EQ(v * MVector(1.0, 1.0, 1.0), 7.0);
    EXPECT_EQ(MVector::xAxis ^ MVector::yAxis, MVector::zAxis);
    EXPECT_EQ(MVector::yAxis ^ MVector::xAxis, MVector::zNegAxis);
    EXPECT_EQ(-v, MVector(-3.0, -4.0, 0.0));
    EXPECT_EQ(2.0 * v, v * 2.0);
    EXPECT_TRUE(v.normal().isEquivalent(MVector(0.6, 0.8, 0.0)));
    EXPECT_NEAR(MVector::xAxis.angle(MVector(1.0, 1.0, 0.0)), kPi / 4.0, 1.0e-15);
    EXPECT_NEAR(MVector::xAxis.angle(MVector::xNegAxis), kPi, 1.0e-15);
    // Opposite directions count as parallel too.
    EXPECT_TRUE(v.isParallel(v * -3.0));
    EXPECT_FALSE(v.isParallel(MVector::zAxis));

    // The zero vector has no direction: it stays zero (no NaN), and normalize reports it.
    MVector zero;
    EXPECT_EQ(zero.normalize(), MStatus::kFailure);
    EXPECT_EQ(zero, MVector::zero);
    EXPECT_EQ(zero.normal(), MVector::zero);
    EXPECT_EQ(zero.angle(v), 0.0);
    EXPECT_FALSE(zero.isParallel(v));
}

TEST(GeometryTypes, FloatAndDoubleConversions) {
    const MPoint precise(0.1, 1.0e-9, 123456.789, 1.0);
    const MFloatPoint narrowed(precise);
    EXPECT_EQ(narrowed.x, 0.1f);
    EXPECT_EQ(narrowed.z, 123456.789f);
    const MPoint widened(narrowed);
    EXPECT_EQ(widened.x, static_cast<double>(0.1f));
    EXPECT_TRUE(widened.isEquivalent(precise, 1.0e-2));
    // Floats near 123456 are 1/128 apart, so z becomes 123456.7890625, about 6e-5 off: inside
    // 1.0e-2 but outside the default tolerance.
    EXPECT_FALSE(widened.isEquivalent(precise));

    const MVector fromFloat = MFloatVector(1.5f, -2.0f, 0.25f);
    // These three values are exactly representable in single precision, so no tolerance is needed.
    EXPECT_EQ(fromFloat, MVector(1.5, -2.0, 0.25));
    EXPECT_EQ(MFloatVector(MVector(1.5, -2.0, 0.25)), MFloatVector(1.5f, -2.0f, 0.25f));

    // The single-precision matrix follows the same conventions and inverts in double precision.
    const MMatrix transform = rotationZ(0.7) * translation(3.0, -1.0, 2.0);
    const MFloatMatrix single(transform.matrix);
    const MFloatPoint moved = MFloatPoint(1.0f, 2.0f, 3.0f) * single;
    EXPECT_TRUE(MPoint(moved).isEquivalent(MPoint(1.0, 2.0, 3.0) * transform, 1.0e-5));
    EXPECT_TRUE((single * single.inverse()).isEquivalent(MFloatMatrix::identity));
    EXPECT_TRUE((MFloatVector::xAxis * single).isEquivalent(MFloatVector(MVector::xAxis * transform)));
}

TEST(GeometryTypes, ColoursTypeIdsAndStreamOutput) {
    const MColor red(1.0f, 0.0f, 0.0f);
    const MColor blue(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(MColor().a, 1.0f);
    // Alpha takes part in the arithmetic: 0.25 + 0.75 gives 1 here, and the subtraction below
    // leaves 0.
    EXPECT_EQ(red * 0.25f + blue * 0.75f, MColor(0.25f, 0.0f, 0.75f, 1.0f));
    EXPECT_EQ(red - red, MColor(0.0f, 0.0f, 0.0f, 0.0f));

    EXPECT_EQ(MTypeId(0x00132380).id(), 0x00132380u);
    // The first argument supplies the bits above the low byte: 0x1323 shifted left by 8, combined
    // with 0x80, is 0x00132380.
    EXPECT_EQ(MTypeId(0x1323, 0x80), MTypeId(0x00132380));
    EXPECT_NE(MTypeId(1), MTypeId(2));

    MPointArray points;
    points.append(MPoint(1.0, 2.0, 3.0));
    // With z and w left out, the appended point gets z = 0 and w = 1, as the expected text shows.
    points.append(0.5, 0.0);
    std::ostringstream out;
    out << points << ' ' << MTypeId(0x80) << ' ' << red;
    EXPECT_EQ(out.str(), "[[1, 2, 3, 1], [0.5, 0, 0, 1]] 0x00000080 [1, 0, 0, 1]");
}
