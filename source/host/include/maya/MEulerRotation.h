// A rotation as three angles in radians about the X, Y and Z axes, applied in the given order.
// With row vectors, the XYZ order rotates about X first: p * Rx * Ry * Rz.
#pragma once

#include <maya/MMatrix.h>
#include <maya/MTypes.h>
#include <maya/MVector.h>

class HOSTAPI_EXPORT MEulerRotation {
public:
    enum RotationOrder { kXYZ, kYZX, kZXY, kXZY, kYXZ, kZYX };

    MEulerRotation() = default;
    MEulerRotation(double xx, double yy, double zz, RotationOrder order = kXYZ)
        : x(xx), y(yy), z(zz), order(order) {}
    explicit MEulerRotation(const MVector& angles, RotationOrder order = kXYZ)
        : x(angles.x), y(angles.y), z(angles.z), order(order) {}

    MMatrix asMatrix() const;
    MVector asVector() const { return MVector(x, y, z); }
    // The angles of a rotation matrix (the upper 3x3 block, scale removed) in the given order.
    static MEulerRotation decompose(const MMatrix& matrix, RotationOrder order = kXYZ);

    MEulerRotation operator*(const MEulerRotation& other) const;
    bool operator==(const MEulerRotation& other) const {
        return x == other.x && y == other.y && z == other.z && order == other.order;
    }
    bool operator!=(const MEulerRotation& other) const { return !(*this == other); }
    bool isEquivalent(const MEulerRotation& other, double tolerance = kHostEquivalenceTolerance) const;

    static const MEulerRotation identity;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    RotationOrder order = kXYZ;
};
