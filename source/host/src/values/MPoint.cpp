/*
 * Implements the double-precision homogeneous point: conversion to and from float, transformation
 * by a matrix, and changes between homogeneous forms. The arithmetic sits in host helpers that
 * modify or compare the point's four components.
 */
#include <maya/MFloatPoint.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>

#include "geometryMath.h"

#include <ostream>

const MPoint MPoint::origin(0.0, 0.0, 0.0, 1.0);

MPoint::MPoint(const MFloatPoint& point) : x(point.x), y(point.y), z(point.z), w(point.w) {}

// The caller must provide room for four floats, since w is written as well as the position. There
// is no failing path.
MStatus MPoint::get(float f[4]) const {
    f[0] = static_cast<float>(x);
    f[1] = static_cast<float>(y);
    f[2] = static_cast<float>(z);
    f[3] = static_cast<float>(w);
    return MStatus::kSuccess;
}

MPoint MPoint::operator*(const MMatrix& matrix) const {
    return host::pointTimesMatrix(*this, matrix.matrix);
}

MPoint& MPoint::operator*=(const MMatrix& matrix) {
    return *this = *this * matrix;
}

MPoint& MPoint::cartesianize() {
    host::cartesianizePoint(*this);
    return *this;
}

MPoint& MPoint::rationalize() {
    host::rationalizePoint(*this);
    return *this;
}

MPoint& MPoint::homogenize() {
    host::homogenizePoint(*this);
    return *this;
}

bool MPoint::isEquivalent(const MPoint& other, double tolerance) const {
    return host::pointsEquivalent(*this, other, tolerance);
}

// Brings copies of both points to cartesian form before subtracting, so differing w values do not
// distort the result and the operands keep their own form.
MVector MPoint::differenceOfCartesian(const MPoint& other) const {
    MPoint a(*this);
    MPoint b(other);
    a.cartesianize();
    b.cartesianize();
    return MVector(a.x - b.x, a.y - b.y, a.z - b.z);
}

std::ostream& operator<<(std::ostream& out, const MPoint& point) {
    return out << '[' << point.x << ", " << point.y << ", " << point.z << ", " << point.w << ']';
}
