/*
 * Implements the single-precision homogeneous point on top of shared host helpers that work
 * directly on its x, y, z and w. The in-place operations return the point itself so that calls can
 * be chained, and the compound product is defined through the binary one. Conversion from the
 * double-precision point goes through setCast.
 */
#include <maya/MFloatMatrix.h>
#include <maya/MFloatPoint.h>
#include <maya/MPoint.h>

#include "geometryMath.h"

#include <ostream>

const MFloatPoint MFloatPoint::origin(0.0f, 0.0f, 0.0f, 1.0f);

MFloatPoint::MFloatPoint(const MPoint& point) {
    setCast(point);
}

// Narrowing rounds to the nearest float where needed: 16777217.0 becomes 16777216.0f.
MFloatPoint& MFloatPoint::setCast(const MPoint& point) {
    x = static_cast<float>(point.x);
    y = static_cast<float>(point.y);
    z = static_cast<float>(point.z);
    w = static_cast<float>(point.w);
    return *this;
}

MFloatPoint MFloatPoint::operator*(const MFloatMatrix& matrix) const {
    return host::pointTimesMatrix(*this, matrix.matrix);
}

MFloatPoint& MFloatPoint::operator*=(const MFloatMatrix& matrix) {
    return *this = *this * matrix;
}

MFloatPoint& MFloatPoint::cartesianize() {
    host::cartesianizePoint(*this);
    return *this;
}

MFloatPoint& MFloatPoint::rationalize() {
    host::rationalizePoint(*this);
    return *this;
}

MFloatPoint& MFloatPoint::homogenize() {
    host::homogenizePoint(*this);
    return *this;
}

bool MFloatPoint::isEquivalent(const MFloatPoint& other, float tolerance) const {
    return host::pointsEquivalent(*this, other, tolerance);
}

// Works on copies, so neither operand changes. Both are cartesianized first because raw x, y and z
// values taken under different w are not on the same scale.
MFloatVector MFloatPoint::differenceOfCartesian(const MFloatPoint& other) const {
    MFloatPoint a(*this);
    MFloatPoint b(other);
    a.cartesianize();
    b.cartesianize();
    return MFloatVector(a.x - b.x, a.y - b.y, a.z - b.z);
}

std::ostream& operator<<(std::ostream& out, const MFloatPoint& point) {
    return out << '[' << point.x << ", " << point.y << ", " << point.z << ", " << point.w << ']';
}
