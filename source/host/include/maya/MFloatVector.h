// A direction or displacement in three dimensions, in single precision: the counterpart of MVector.
#pragma once

#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <cassert>
#include <cmath>
#include <iosfwd>

// Tolerance of the single-precision types' equivalence tests.
constexpr float kHostFloatEquivalenceTolerance = 1.0e-5f;

// These types appear below only by reference, so declarations are enough. MFloatPoint.h and
// MFloatMatrix.h include this header, and including them back would make a cycle.
class MVector;
class MFloatPoint;
class MFloatMatrix;

// Three floats with no w. Since products with a matrix use only the 3x3 block, a translation does
// not change a vector, whereas it moves an MFloatPoint.
class HOSTAPI_EXPORT MFloatVector {
public:
    constexpr MFloatVector() = default;
    constexpr MFloatVector(float xx, float yy, float zz = 0.0f) : x(xx), y(yy), z(zz) {}
    explicit MFloatVector(const float f[3]) : x(f[0]), y(f[1]), z(f[2]) {}
    // Implicit, as is the reverse conversion in MFloatPoint, so a point can be passed where a
    // vector is expected.
    MFloatVector(const MFloatPoint& point);
    // Narrowing from double precision is explicit.
    explicit MFloatVector(const MVector& vector);

    // Without asserts, any index above 1 gives z.
    float& operator[](unsigned int index) {
        assert(index < 3);
        return index == 0 ? x : (index == 1 ? y : z);
    }
    float operator[](unsigned int index) const {
        assert(index < 3);
        return index == 0 ? x : (index == 1 ? y : z);
    }
    MStatus get(float f[3]) const {
        f[0] = x;
        f[1] = y;
        f[2] = z;
        return MStatus::kSuccess;
    }

    MFloatVector operator+(const MFloatVector& other) const {
        return MFloatVector(x + other.x, y + other.y, z + other.z);
    }
    MFloatVector operator-(const MFloatVector& other) const {
        return MFloatVector(x - other.x, y - other.y, z - other.z);
    }
    MFloatVector operator-() const { return MFloatVector(-x, -y, -z); }
    MFloatVector operator*(float scale) const { return MFloatVector(x * scale, y * scale, z * scale); }
    // No check for zero: the result then holds infinities or NaN.
    MFloatVector operator/(float divisor) const {
        return MFloatVector(x / divisor, y / divisor, z / divisor);
    }
    // Dot product.
    float operator*(const MFloatVector& other) const { return x * other.x + y * other.y + z * other.z; }
    // Cross product (right-handed).
    MFloatVector operator^(const MFloatVector& other) const {
        // The order of the operands sets the sign: (1, 0, 0) ^ (0, 1, 0) gives z = 1 * 1 - 0 * 0 =
        // 1, the positive z axis, and swapping them gives the negative one. Parallel vectors give
        // zero, up to rounding.
        return MFloatVector(y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x);
    }
    // Row vector times matrix, using the upper-left 3x3 block only.
    MFloatVector operator*(const MFloatMatrix& matrix) const;
    MFloatVector& operator*=(const MFloatMatrix& matrix);

    MFloatVector& operator+=(const MFloatVector& other) {
        x += other.x;
        y += other.y;
        z += other.z;
        return *this;
    }
    MFloatVector& operator-=(const MFloatVector& other) {
        x -= other.x;
        y -= other.y;
        z -= other.z;
        return *this;
    }
    MFloatVector& operator*=(float scale) {
        x *= scale;
        y *= scale;
        z *= scale;
        return *this;
    }
    // The divisor is taken by value, so v /= v.x divides all three components by the original x
    // even though x is overwritten first.
    MFloatVector& operator/=(float divisor) {
        x /= divisor;
        y /= divisor;
        z /= divisor;
        return *this;
    }

    // Exact comparison with no tolerance; use isEquivalent for computed values. A vector holding
    // NaN is not even equal to itself.
    bool operator==(const MFloatVector& other) const { return x == other.x && y == other.y && z == other.z; }
    bool operator!=(const MFloatVector& other) const { return !(*this == other); }

    // (3, 4, 0) gives 5. The squares are formed in float, so components above about 1.8e19
    // overflow to infinity and those near 1e-23 or smaller vanish, giving length 0 for a nonzero
    // vector.
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    // As MVector: the zero vector stays zero and normalize() reports kFailure for it.
    MFloatVector normal() const;
    MStatus normalize();
    float angle(const MFloatVector& other) const;
    bool isEquivalent(const MFloatVector& other, float tolerance = kHostFloatEquivalenceTolerance) const;
    bool isParallel(const MFloatVector& other, float tolerance = kHostFloatEquivalenceTolerance) const;

    // The class is still incomplete at this point, so these constants can only be declared here
    // and need their definitions outside the class body.
    static const MFloatVector zero;
    static const MFloatVector one;
    static const MFloatVector xAxis;
    static const MFloatVector yAxis;
    static const MFloatVector zAxis;
    static const MFloatVector xNegAxis;
    static const MFloatVector yNegAxis;
    static const MFloatVector zNegAxis;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// A member operator cannot have a float on its left, so this free function lets 2.0f * v compile
// and forwards to v * 2.0f.
inline MFloatVector operator*(float scale, const MFloatVector& vector) {
    return vector * scale;
}

HOSTAPI_EXPORT std::ostream& operator<<(std::ostream& out, const MFloatVector& vector);
