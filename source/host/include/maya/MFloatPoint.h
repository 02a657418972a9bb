// A position in homogeneous coordinates (x, y, z, w), in single precision: the counterpart of MPoint,
// with the same conventions (w is 1 for a cartesian point; p * M with row vectors).
#pragma once

#include <maya/MFloatVector.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <cassert>
#include <cmath>
#include <iosfwd>

// Keeps a position as four floats and moves, scales, compares and measures it. Offsets and scales
// act on x, y and z and leave w alone, so they equal cartesian moves only while w is 1.
// Subtraction of points and distanceTo take a direct path when both w are exactly 1 and otherwise
// go through differenceOfCartesian. Points and vectors convert to each other implicitly, and the
// operand type decides whether a subtraction gives a point or a vector.
class MPoint;
class MFloatMatrix;

class HOSTAPI_EXPORT MFloatPoint {
public:
    constexpr MFloatPoint() = default;
    constexpr MFloatPoint(float xx, float yy, float zz = 0.0f, float ww = 1.0f)
        : x(xx), y(yy), z(zz), w(ww) {}
    explicit MFloatPoint(const float f[4]) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}
    // w is not listed, so it takes its member default of 1. The conversion is implicit, so a
    // vector can be passed where a point is expected.
    MFloatPoint(const MFloatVector& vector) : x(vector.x), y(vector.y), z(vector.z) {}
    // Narrowing from double precision is explicit (or through setCast).
    explicit MFloatPoint(const MPoint& point);
    MFloatPoint& setCast(const MPoint& point);

    // The coordinates are separate members, so the index is resolved by comparison. Index 3 is w,
    // and without asserts any larger index also gives w.
    float& operator[](unsigned int index) {
        assert(index < 4);
        return index == 0 ? x : (index == 1 ? y : (index == 2 ? z : w));
    }
    float operator[](unsigned int index) const {
        assert(index < 4);
        return index == 0 ? x : (index == 1 ? y : (index == 2 ? z : w));
    }
    MStatus get(float f[4]) const {
        f[0] = x;
        f[1] = y;
        f[2] = z;
        f[3] = w;
        return MStatus::kSuccess;
    }
    // Widening float to double is exact, so no precision is lost. The caller provides room for
    // four values.
    MStatus get(double d[4]) const {
        d[0] = x;
        d[1] = y;
        d[2] = z;
        d[3] = w;
        return MStatus::kSuccess;
    }

    // The offset is added to the stored coordinates without regard to w: adding (2, 0, 0) to a
    // point with w = 2 moves its cartesian position by 1, not 2.
    MFloatPoint operator+(const MFloatVector& offset) const {
        return MFloatPoint(x + offset.x, y + offset.y, z + offset.z, w);
    }
    MFloatPoint operator-(const MFloatVector& offset) const {
        return MFloatPoint(x - offset.x, y - offset.y, z - offset.z, w);
    }
    MFloatPoint& operator+=(const MFloatVector& offset) {
        x += offset.x;
        y += offset.y;
        z += offset.z;
        return *this;
    }
    MFloatPoint& operator-=(const MFloatVector& offset) {
        x -= offset.x;
        y -= offset.y;
        z -= offset.z;
        return *this;
    }
    // The vector from other to this point, between their cartesian positions.
    MFloatVector operator-(const MFloatPoint& other) const {
        // With both w equal to 1 the stored coordinates are already cartesian and can be
        // subtracted directly. Any other w needs the slower path: (4, 0, 0, 2) stands for (2, 0,
        // 0), so subtracting raw coordinates would give a wrong vector.
        if (w == 1.0f && other.w == 1.0f) {
            return MFloatVector(x - other.x, y - other.y, z - other.z);
        }
        return differenceOfCartesian(other);
    }
    // w is kept on purpose: (2, 4, 6, 1) * 0.5 gives (1, 2, 3, 1). Scaling w as well would leave
    // the cartesian position unchanged.
    MFloatPoint operator*(float scale) const { return MFloatPoint(x * scale, y * scale, z * scale, w); }
    MFloatPoint operator/(float divisor) const {
        return MFloatPoint(x / divisor, y / divisor, z / divisor, w);
    }
    MFloatPoint& operator*=(float scale) {
        x *= scale;
        y *= scale;
        z *= scale;
        return *this;
    }
    // The divisor is not checked; zero gives infinities or NaN rather than an error.
    MFloatPoint& operator/=(float divisor) {
        x /= divisor;
        y /= divisor;
        z /= divisor;
        return *this;
    }
    MFloatPoint operator*(const MFloatMatrix& matrix) const;
    MFloatPoint& operator*=(const MFloatMatrix& matrix);

    // Compares the stored values exactly, w included, so (1, 0, 0, 1) and (2, 0, 0, 2) are unequal
    // although they are the same position.
    bool operator==(const MFloatPoint& other) const {
        return x == other.x && y == other.y && z == other.z && w == other.w;
    }
    bool operator!=(const MFloatPoint& other) const { return !(*this == other); }

    MFloatPoint& cartesianize();
    MFloatPoint& rationalize();
    MFloatPoint& homogenize();

    float distanceTo(const MFloatPoint& other) const {
        // The same split as in subtraction, here avoiding a temporary vector: points (0, 0, 0) and
        // (3, 4, 0) give sqrt(9 + 16) = 5.
        if (w == 1.0f && other.w == 1.0f) {
            const float dx = x - other.x;
            const float dy = y - other.y;
            const float dz = z - other.z;
            return std::sqrt(dx * dx + dy * dy + dz * dz);
        }
        return differenceOfCartesian(other).length();
    }
    bool isEquivalent(const MFloatPoint& other, float tolerance = kHostFloatEquivalenceTolerance) const;

    static const MFloatPoint origin;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

private:
    MFloatVector differenceOfCartesian(const MFloatPoint& other) const;
};

inline MFloatPoint operator*(float scale, const MFloatPoint& point) {
    return point * scale;
}

HOSTAPI_EXPORT std::ostream& operator<<(std::ostream& out, const MFloatPoint& point);
