// A 4x4 transformation matrix in single precision, identity by default; the same conventions as
// MMatrix (row vectors, translation in the fourth row). Inversion is computed in double precision.
#pragma once

#include <maya/MFloatVector.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <cassert>
#include <iosfwd>

// Holds a transformation as a public array of sixteen floats and declares the arithmetic,
// comparison and inversion on it. Element access, operator!= and the scale-first product are
// defined inline; the rest is only declared. With row vectors, p * A * B applies A first, so the
// left factor of a product acts first.
class HOSTAPI_EXPORT MFloatMatrix {
public:
    constexpr MFloatMatrix() = default;
    explicit MFloatMatrix(const float source[4][4]);
    explicit MFloatMatrix(const double source[4][4]);

    // Row comes first, so the x translation is at (3, 0). The range check is an assert: with
    // NDEBUG defined, an index of 4 or more is undefined behavior.
    float& operator()(unsigned int row, unsigned int col) {
        assert(row < 4 && col < 4);
        return matrix[row][col];
    }
    float operator()(unsigned int row, unsigned int col) const {
        assert(row < 4 && col < 4);
        return matrix[row][col];
    }
    // Points at the four floats of one row, so m[3][0] is the x translation. Only the row is
    // checked; the column applied to the pointer is not.
    float* operator[](unsigned int row) {
        assert(row < 4);
        return matrix[row];
    }
    const float* operator[](unsigned int row) const {
        assert(row < 4);
        return matrix[row];
    }
    MStatus get(float destination[4][4]) const;
    MStatus get(double destination[4][4]) const;

    MFloatMatrix operator*(const MFloatMatrix& right) const;
    MFloatMatrix& operator*=(const MFloatMatrix& right);
    MFloatMatrix operator*(float scale) const;
    MFloatMatrix& operator*=(float scale);
    MFloatMatrix operator+(const MFloatMatrix& other) const;
    MFloatMatrix& operator+=(const MFloatMatrix& other);
    MFloatMatrix operator-(const MFloatMatrix& other) const;
    MFloatMatrix& operator-=(const MFloatMatrix& other);

    bool operator==(const MFloatMatrix& other) const;
    bool operator!=(const MFloatMatrix& other) const { return !(*this == other); }

    // As MMatrix::inverse: the identity for a singular matrix.
    MFloatMatrix inverse() const;
    MFloatMatrix transpose() const;
    MFloatMatrix& setToIdentity();
    MFloatMatrix& setToProduct(const MFloatMatrix& left, const MFloatMatrix& right);
    float det4x4() const;
    float det3x3() const;
    bool isEquivalent(const MFloatMatrix& other, float tolerance = kHostFloatEquivalenceTolerance) const;
    bool isSingular() const;

    static const MFloatMatrix identity;

    // A new matrix is the identity, not zero, so a sum built with += must not start from a
    // default-constructed one.
    float matrix[4][4] = {{1.0f, 0.0f, 0.0f, 0.0f},
                          {0.0f, 1.0f, 0.0f, 0.0f},
                          {0.0f, 0.0f, 1.0f, 0.0f},
                          {0.0f, 0.0f, 0.0f, 1.0f}};
};

inline MFloatMatrix operator*(float scale, const MFloatMatrix& matrix) {
    return matrix * scale;
}

// Only iosfwd is included here, so code that prints a matrix must include the full stream header
// itself.
HOSTAPI_EXPORT std::ostream& operator<<(std::ostream& out, const MFloatMatrix& matrix);
