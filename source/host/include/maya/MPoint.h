// A position in homogeneous coordinates (x, y, z, w), in double precision; w is 1 for an ordinary
// (cartesian) point. Points are row vectors: p * M, with the translation in the matrix's fourth row.
#pragma once

#include <maya/MStatus.h>
#include <maya/MTypes.h>
#include <maya/MVector.h>

#include <cassert>
#include <cmath>
#include <iosfwd>

class MFloatPoint;
class MMatrix;

class HOSTAPI_EXPORT MPoint {
public:
    constexpr MPoint() = default;
    constexpr MPoint(double xx, double yy, double zz = 0.0, double ww = 1.0) : x(xx), y(yy), z(zz), w(ww) {}
    explicit MPoint(const double d[4]) : x(d[0]), y(d[1]), z(d[2]), w(d[3]) {}
    MPoint(const MVector& vector) : x(vector.x), y(vector.y), z(vector.z) {}
    MPoint(const MFloatPoint& point);

    double& operator[](unsigned int index) {
        assert(index < 4);
        return index == 0 ? x : (index == 1 ? y : (index == 2 ? z : w));
    }
    double operator[](unsigned int index) const {
        assert(index < 4);
        return index == 0 ? x : (index == 1 ? y : (index == 2 ? z : w));
    }
    MStatus get(double d[4]) const {
        d[0] = x;
        d[1] = y;
        d[2] = z;
        d[3] = w;
        return MStatus::kSuccess;
    }
    MStatus get(float f[4]) const;

    // Moving a point by a vector changes x, y, z and keeps w.
    MPoint operator+(const MVector& offset) const {
        return MPoint(x + offset.x, y + offset.y, z + offset.z, w);
    }
    MPoint operator-(const MVector& offset) const {
        return MPoint(x - offset.x, y - offset.y, z - offset.z, w);
    }
    MPoint& operator+=(const MVector& offset) {
        x += offset.x;
        y += offset.y;
        z += offset.z;
        return *this;
    }
    MPoint& operator-=(const MVector& offset) {
        x -= offset.x;
        y -= offset.y;
        z -= offset.z;
        return *this;
    }
    // The vector from other to this point, between their cartesian positions.
    MVector operator-(const MPoint& other) const {
        if (w == 1.0 && other.w == 1.0) {
            return MVector(x - other.x, y - other.y, z - other.z);
        }
        return differenceOfCartesian(other);
    }
    // Scaling affects x, y, z; w is kept.
    MPoint operator*(double scale) const { return MPoint(x * scale, y * scale, z * scale, w); }
    MPoint operator/(double divisor) const { return MPoint(x / divisor, y / divisor, z / divisor, w); }
    MPoint& operator*=(double scale) {
        x *= scale;
        y *= scale;
        z *= scale;
        return *this;
    }
    MPoint& operator/=(double divisor) {
        x /= divisor;
        y /= divisor;
        z /= divisor;
        return *this;
    }
    // Row vector (x, y, z, w) times matrix; the result keeps its homogeneous w (see cartesianize).
    MPoint operator*(const MMatrix& matrix) const;
    MPoint& operator*=(const MMatrix& matrix);

    // Exact comparison of all four components; use isEquivalent for a tolerance.
    bool operator==(const MPoint& other) const {
        return x == other.x && y == other.y && z == other.z && w == other.w;
    }
    bool operator!=(const MPoint& other) const { return !(*this == other); }

    // (W*x, W*y, W*z, W) -> (x, y, z, 1). A point at infinity (w == 0) is left as it is.
    MPoint& cartesianize();
    // (W*x, W*y, W*z, W) -> (x, y, z, W). A point at infinity (w == 0) is left as it is.
    MPoint& rationalize();
    // (x, y, z, W) -> (W*x, W*y, W*z, W).
    MPoint& homogenize();

    // Distance between the cartesian positions of the two points.
    double distanceTo(const MPoint& other) const {
        if (w == 1.0 && other.w == 1.0) {
            const double dx = x - other.x;
            const double dy = y - other.y;
            const double dz = z - other.z;
            return std::sqrt(dx * dx + dy * dy + dz * dz);
        }
        return differenceOfCartesian(other).length();
    }
    // The cartesian positions agree component by component within tolerance.
    bool isEquivalent(const MPoint& other, double tolerance = kHostEquivalenceTolerance) const;

    static const MPoint origin;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;

private:
    MVector differenceOfCartesian(const MPoint& other) const;
};

inline MPoint operator*(double scale, const MPoint& point) {
    return point * scale;
}

HOSTAPI_EXPORT std::ostream& operator<<(std::ostream& out, const MPoint& point);
