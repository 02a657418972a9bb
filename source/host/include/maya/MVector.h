// A direction or displacement in three dimensions, in double precision. Multiplying by a matrix
// treats the vector as the row vector (x, y, z, 0): rotation and scale apply, translation does not.
#pragma once

#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <cassert>
#include <cmath>
#include <iosfwd>

class MPoint;
class MFloatPoint;
class MFloatVector;
class MMatrix;

class HOSTAPI_EXPORT MVector {
public:
    constexpr MVector() = default;
    constexpr MVector(double xx, double yy, double zz = 0.0) : x(xx), y(yy), z(zz) {}
    explicit MVector(const double d[3]) : x(d[0]), y(d[1]), z(d[2]) {}
    // Conversions from the other geometric types keep x, y, z and ignore w.
    MVector(const MPoint& point);
    MVector(const MFloatPoint& point);
    MVector(const MFloatVector& vector);

    double& operator[](unsigned int index) {
        assert(index < 3);
        return index == 0 ? x : (index == 1 ? y : z);
    }
    double operator[](unsigned int index) const {
        assert(index < 3);
        return index == 0 ? x : (index == 1 ? y : z);
    }
    MStatus get(double d[3]) const {
        d[0] = x;
        d[1] = y;
        d[2] = z;
        return MStatus::kSuccess;
    }

    MVector operator+(const MVector& other) const { return MVector(x + other.x, y + other.y, z + other.z); }
    MVector operator-(const MVector& other) const { return MVector(x - other.x, y - other.y, z - other.z); }
    MVector operator-() const { return MVector(-x, -y, -z); }
    MVector operator*(double scale) const { return MVector(x * scale, y * scale, z * scale); }
    MVector operator/(double divisor) const { return MVector(x / divisor, y / divisor, z / divisor); }
    // Dot product.
    double operator*(const MVector& other) const { return x * other.x + y * other.y + z * other.z; }
    // Cross product (right-handed). Note that ^ binds more loosely than + and ==: use parentheses.
    MVector operator^(const MVector& other) const {
        return MVector(y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x);
    }
    // Row vector times matrix, using the upper-left 3x3 block only.
    MVector operator*(const MMatrix& matrix) const;
    MVector& operator*=(const MMatrix& matrix);

    MVector& operator+=(const MVector& other) {
        x += other.x;
        y += other.y;
        z += other.z;
        return *this;
    }
    MVector& operator-=(const MVector& other) {
        x -= other.x;
        y -= other.y;
        z -= other.z;
        return *this;
    }
    MVector& operator*=(double scale) {
        x *= scale;
        y *= scale;
        z *= scale;
        return *this;
    }
    MVector& operator/=(double divisor) {
        x /= divisor;
        y /= divisor;
        z /= divisor;
        return *this;
    }

    // Exact comparison; use isEquivalent for a tolerance.
    bool operator==(const MVector& other) const { return x == other.x && y == other.y && z == other.z; }
    bool operator!=(const MVector& other) const { return !(*this == other); }

    double length() const { return std::sqrt(x * x + y * y + z * z); }
    // Unit vector in the same direction; the zero vector stays zero rather than becoming NaN.
    MVector normal() const;
    // Scales this vector to unit length; a zero vector is left unchanged and kFailure returned.
    MStatus normalize();
    // Angle in radians between the two vectors, 0 when either is zero.
    double angle(const MVector& other) const;
    // Every component within tolerance of the other's.
    bool isEquivalent(const MVector& other, double tolerance = kHostEquivalenceTolerance) const;
    // Same or opposite direction within tolerance (on the cosine of the angle); false for a zero vector.
    bool isParallel(const MVector& other, double tolerance = kHostEquivalenceTolerance) const;

    static const MVector zero;
    static const MVector one;
    static const MVector xAxis;
    static const MVector yAxis;
    static const MVector zAxis;
    static const MVector xNegAxis;
    static const MVector yNegAxis;
    static const MVector zNegAxis;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

inline MVector operator*(double scale, const MVector& vector) {
    return vector * scale;
}

HOSTAPI_EXPORT std::ostream& operator<<(std::ostream& out, const MVector& vector);
