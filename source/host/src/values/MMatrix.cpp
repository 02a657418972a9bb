/*
 * Implements the double-precision 4x4 matrix, handing the numeric work on its raw array to the
 * host geometry helpers. Sums, differences and scaling are written once in the compound operators,
 * and the binary forms apply those to a copy. Matrix products call the helper directly, and
 * inversion writes straight into the result because no change of precision is needed. Failure to
 * invert is reported through isSingular, not through inverse.
 */
#include <maya/MMatrix.h>

#include "geometryMath.h"

#include <ostream>

const MMatrix MMatrix::identity;

MMatrix::MMatrix(const double source[4][4]) {
    host::copyMatrix(source, matrix);
}

MMatrix::MMatrix(const float source[4][4]) {
    host::copyMatrix(source, matrix);
}

MStatus MMatrix::get(double destination[4][4]) const {
    host::copyMatrix(matrix, destination);
    return MStatus::kSuccess;
}

// Narrows the stored doubles to float, so a matrix rebuilt from the destination can differ
// slightly from this one.
MStatus MMatrix::get(float destination[4][4]) const {
    host::copyMatrix(matrix, destination);
    return MStatus::kSuccess;
}

MMatrix MMatrix::operator*(const MMatrix& right) const {
    MMatrix result;
    host::multiplyMatrices(matrix, right.matrix, result.matrix);
    return result;
}

// Source and destination are the same array here, so multiplyMatrices must not write an element it
// still has to read.
MMatrix& MMatrix::operator*=(const MMatrix& right) {
    host::multiplyMatrices(matrix, right.matrix, matrix);
    return *this;
}

MMatrix MMatrix::operator*(double scale) const {
    MMatrix result(*this);
    return result *= scale;
}

MMatrix& MMatrix::operator*=(double scale) {
    for (auto& row : matrix) {
        for (double& element : row) {
            element *= scale;
        }
    }
    return *this;
}

MMatrix MMatrix::operator+(const MMatrix& other) const {
    MMatrix result(*this);
    return result += other;
}

MMatrix& MMatrix::operator+=(const MMatrix& other) {
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            matrix[row][col] += other.matrix[row][col];
        }
    }
    return *this;
}

MMatrix MMatrix::operator-(const MMatrix& other) const {
    MMatrix result(*this);
    return result -= other;
}

MMatrix& MMatrix::operator-=(const MMatrix& other) {
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            matrix[row][col] -= other.matrix[row][col];
        }
    }
    return *this;
}

// Compares with no tolerance, so two results that differ by rounding count as different;
// isEquivalent takes a tolerance.
bool MMatrix::operator==(const MMatrix& other) const {
    return host::matricesEquivalent(matrix, other.matrix, 0.0);
}

MMatrix MMatrix::inverse() const {
    MMatrix result;
    // The helper writes directly into result, which may hold unfinished values after a failure.
    // Resetting it gives callers a defined identity instead.
    if (!host::invertMatrix(matrix, result.matrix)) {
        result.setToIdentity();
    }
    return result;
}

// Reads from this matrix and writes to a separate one; assigning in place would overwrite elements
// before their mirrored partners had been read.
MMatrix MMatrix::transpose() const {
    MMatrix result;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            result.matrix[row][col] = matrix[col][row];
        }
    }
    return result;
}

MMatrix& MMatrix::setToIdentity() {
    host::setIdentity(matrix);
    return *this;
}

MMatrix& MMatrix::setToProduct(const MMatrix& left, const MMatrix& right) {
    host::multiplyMatrices(left.matrix, right.matrix, matrix);
    return *this;
}

double MMatrix::det4x4() const {
    return host::determinant4x4(matrix);
}

double MMatrix::det3x3() const {
    return host::determinant3x3(matrix);
}

bool MMatrix::isEquivalent(const MMatrix& other, double tolerance) const {
    return host::matricesEquivalent(matrix, other.matrix, tolerance);
}

bool MMatrix::isSingular() const {
    double unused[4][4];
    return !host::invertMatrix(matrix, unused);
}

// Prints nested rows, so the identity appears with default stream formatting as [[1, 0, 0, 0], [0,
// 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]].
std::ostream& operator<<(std::ostream& out, const MMatrix& matrix) {
    out << '[';
    for (int row = 0; row < 4; ++row) {
        out << (row == 0 ? "[" : ", [");
        for (int col = 0; col < 4; ++col) {
            out << (col == 0 ? "" : ", ") << matrix.matrix[row][col];
        }
        out << ']';
    }
    return out << ']';
}
