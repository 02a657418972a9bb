/*
 * Defines the shared axis constants and the single-precision vector operations that are too large
 * for simple arithmetic. Transformation, angles and tolerance tests are delegated to host helpers,
 * while normalization is done here. The compound product and normal() are built on the binary
 * product and normalize() respectively.
 */
#include <maya/MFloatMatrix.h>
#include <maya/MFloatPoint.h>
#include <maya/MFloatVector.h>
#include <maya/MVector.h>

#include "geometryMath.h"

#include <ostream>

const MFloatVector MFloatVector::zero(0.0f, 0.0f, 0.0f);
const MFloatVector MFloatVector::one(1.0f, 1.0f, 1.0f);
const MFloatVector MFloatVector::xAxis(1.0f, 0.0f, 0.0f);
const MFloatVector MFloatVector::yAxis(0.0f, 1.0f, 0.0f);
const MFloatVector MFloatVector::zAxis(0.0f, 0.0f, 1.0f);
const MFloatVector MFloatVector::xNegAxis(-1.0f, 0.0f, 0.0f);
const MFloatVector MFloatVector::yNegAxis(0.0f, -1.0f, 0.0f);
const MFloatVector MFloatVector::zNegAxis(0.0f, 0.0f, -1.0f);

// Drops w without dividing by it, so the point (2, 4, 6, 2) gives (2, 4, 6). Cartesianize the
// point first if its w may differ from 1.
MFloatVector::MFloatVector(const MFloatPoint& point) : x(point.x), y(point.y), z(point.z) {}

MFloatVector::MFloatVector(const MVector& vector)
    : x(static_cast<float>(vector.x)), y(static_cast<float>(vector.y)), z(static_cast<float>(vector.z)) {}

MFloatVector MFloatVector::operator*(const MFloatMatrix& matrix) const {
    return host::vectorTimesMatrix(*this, matrix.matrix);
}

MFloatVector& MFloatVector::operator*=(const MFloatMatrix& matrix) {
    return *this = *this * matrix;
}

// The status of normalize() is ignored, so a zero vector comes back as zero rather than as a unit
// vector.
MFloatVector MFloatVector::normal() const {
    MFloatVector result(*this);
    result.normalize();
    return result;
}

// Scales (3, 0, 4), whose length is 5, to (0.6, 0, 0.8).
MStatus MFloatVector::normalize() {
    const float size = length();
    // Without this test a zero vector would be divided by zero. It is left unchanged and the
    // failure is reported; the comparison is exact, so a tiny nonzero length is still divided.
    if (size == 0.0f) {
        return MStatus::kFailure;
    }
    *this /= size;
    return MStatus::kSuccess;
}

float MFloatVector::angle(const MFloatVector& other) const {
    return static_cast<float>(host::angleBetween(*this, other));
}

bool MFloatVector::isEquivalent(const MFloatVector& other, float tolerance) const {
    return host::vectorsEquivalent(*this, other, tolerance);
}

bool MFloatVector::isParallel(const MFloatVector& other, float tolerance) const {
    return host::vectorsParallel(*this, other, tolerance);
}

std::ostream& operator<<(std::ostream& out, const MFloatVector& vector) {
    return out << '[' << vector.x << ", " << vector.y << ", " << vector.z << ']';
}
