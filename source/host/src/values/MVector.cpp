/*
 * Gives the double-precision vector its axis constants, conversions, matrix product and
 * comparisons. The numeric work goes to templates in geometryMath.h that are written over the
 * element type, so this code mostly adapts the class to them. A conversion from a point copies x,
 * y and z and drops w without dividing by it: (2, 4, 6, 2) becomes (2, 4, 6), not (1, 2, 3).
 */
#include <maya/MFloatPoint.h>
#include <maya/MFloatVector.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MVector.h>

#include "geometryMath.h"

#include <ostream>

const MVector MVector::zero(0.0, 0.0, 0.0);
const MVector MVector::one(1.0, 1.0, 1.0);
const MVector MVector::xAxis(1.0, 0.0, 0.0);
const MVector MVector::yAxis(0.0, 1.0, 0.0);
const MVector MVector::zAxis(0.0, 0.0, 1.0);
const MVector MVector::xNegAxis(-1.0, 0.0, 0.0);
const MVector MVector::yNegAxis(0.0, -1.0, 0.0);
const MVector MVector::zNegAxis(0.0, 0.0, -1.0);

MVector::MVector(const MPoint& point) : x(point.x), y(point.y), z(point.z) {}
MVector::MVector(const MFloatPoint& point) : x(point.x), y(point.y), z(point.z) {}
MVector::MVector(const MFloatVector& vector) : x(vector.x), y(vector.y), z(vector.z) {}

MVector MVector::operator*(const MMatrix& matrix) const {
    return host::vectorTimesMatrix(*this, matrix.matrix);
}

MVector& MVector::operator*=(const MMatrix& matrix) {
    return *this = *this * matrix;
}

// Ignores the status of normalize(), so a zero vector comes back as zero.
MVector MVector::normal() const {
    MVector result(*this);
    result.normalize();
    return result;
}

MStatus MVector::normalize() {
    const double size = length();
    // Only an exact zero length is refused, leaving the vector unchanged; (3, 0, 4) has length 5
    // and becomes (0.6, 0, 0.8).
    if (size == 0.0) {
        return MStatus::kFailure;
    }
    *this /= size;
    return MStatus::kSuccess;
}

double MVector::angle(const MVector& other) const {
    return host::angleBetween(*this, other);
}

bool MVector::isEquivalent(const MVector& other, double tolerance) const {
    return host::vectorsEquivalent(*this, other, tolerance);
}

// Opposite directions count as parallel, and a zero-length vector is parallel to nothing. The
// tolerance applies to the cosine, not the angle.
bool MVector::isParallel(const MVector& other, double tolerance) const {
    return host::vectorsParallel(*this, other, tolerance);
}

std::ostream& operator<<(std::ostream& out, const MVector& vector) {
    return out << '[' << vector.x << ", " << vector.y << ", " << vector.z << ']';
}
