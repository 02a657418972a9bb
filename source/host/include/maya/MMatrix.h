// A 4x4 transformation matrix in double precision, identity by default. Points and vectors are row
// vectors multiplied on the left (p * M), so the translation sits in the fourth row and in a
// product p * A * B the matrix A applies first.
#pragma once

#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <cassert>
#include <iosfwd>

class HOSTAPI_EXPORT MMatrix {
public:
    constexpr MMatrix() = default;
    explicit MMatrix(const double source[4][4]);
    explicit MMatrix(const float source[4][4]);

    double& operator()(unsigned int row, unsigned int col) {
        assert(row < 4 && col < 4);
        return matrix[row][col];
    }
    double operator()(unsigned int row, unsigned int col) const {
        assert(row < 4 && col < 4);
        return matrix[row][col];
    }
    double* operator[](unsigned int row) {
        assert(row < 4);
        return matrix[row];
    }
    const double* operator[](unsigned int row) const {
        assert(row < 4);
        return matrix[row];
    }
    MStatus get(double destination[4][4]) const;
    MStatus get(float destination[4][4]) const;

    MMatrix operator*(const MMatrix& right) const;
    MMatrix& operator*=(const MMatrix& right);
    MMatrix operator*(double scale) const;
    MMatrix& operator*=(double scale);
    MMatrix operator+(const MMatrix& other) const;
    MMatrix& operator+=(const MMatrix& other);
    MMatrix operator-(const MMatrix& other) const;
    MMatrix& operator-=(const MMatrix& other);

    // Exact comparison of all sixteen elements; use isEquivalent for a tolerance.
    bool operator==(const MMatrix& other) const;
    bool operator!=(const MMatrix& other) const { return !(*this == other); }

    // The inverse, computed by Gauss-Jordan elimination with full pivoting. A singular matrix has
    // none: the identity is returned then, so that nothing downstream turns into NaN; callers that
    // must know test isSingular() first.
    MMatrix inverse() const;
    MMatrix transpose() const;
    MMatrix& setToIdentity();
    MMatrix& setToProduct(const MMatrix& left, const MMatrix& right);
    double det4x4() const;
    // Determinant of the upper-left 3x3 block (the rotation and scale part).
    double det3x3() const;
    bool isEquivalent(const MMatrix& other, double tolerance = kHostEquivalenceTolerance) const;
    // True when the matrix has no inverse in double precision (its smallest pivot vanishes next to
    // its largest element).
    bool isSingular() const;

    static const MMatrix identity;

    double matrix[4][4] = {
        {1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}};
};

inline MMatrix operator*(double scale, const MMatrix& matrix) {
    return matrix * scale;
}

HOSTAPI_EXPORT std::ostream& operator<<(std::ostream& out, const MMatrix& matrix);
