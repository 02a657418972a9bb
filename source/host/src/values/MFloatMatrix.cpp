/*
 * Implements the single-precision 4x4 matrix as a thin layer over the host geometry helpers, which
 * do the copying, products, determinants and inversion on the raw array. The compound operators
 * change the object in place, and the binary sum, difference and scaling forms copy the left
 * operand and delegate to them. Matrix products go straight to the helper in both forms. Inversion
 * passes through double precision, and a matrix that cannot be inverted gives the identity instead
 * of an error.
 */
#include <maya/MFloatMatrix.h>

#include "geometryMath.h"

#include <ostream>

const MFloatMatrix MFloatMatrix::identity;

MFloatMatrix::MFloatMatrix(const double source[4][4]) {
    host::copyMatrix(source, matrix);
}

MFloatMatrix::MFloatMatrix(const float source[4][4]) {
    host::copyMatrix(source, matrix);
}

MStatus MFloatMatrix::get(double destination[4][4]) const {
    host::copyMatrix(matrix, destination);
    return MStatus::kSuccess;
}

MStatus MFloatMatrix::get(float destination[4][4]) const {
    host::copyMatrix(matrix, destination);
    return MStatus::kSuccess;
}

MFloatMatrix MFloatMatrix::operator*(const MFloatMatrix& right) const {
    MFloatMatrix result;
    host::multiplyMatrices(matrix, right.matrix, result.matrix);
    return result;
}

// The left operand is also the destination, so this relies on multiplyMatrices reading its inputs
// before it overwrites them. setToProduct has the same need when left or right is this matrix.
MFloatMatrix& MFloatMatrix::operator*=(const MFloatMatrix& right) {
    host::multiplyMatrices(matrix, right.matrix, matrix);
    return *this;
}

MFloatMatrix MFloatMatrix::operator*(float scale) const {
    MFloatMatrix result(*this);
    return result *= scale;
}

MFloatMatrix& MFloatMatrix::operator*=(float scale) {
    for (auto& row : matrix) {
        for (float& element : row) {
            element *= scale;
        }
    }
    return *this;
}

MFloatMatrix MFloatMatrix::operator+(const MFloatMatrix& other) const {
    MFloatMatrix result(*this);
    return result += other;
}

MFloatMatrix& MFloatMatrix::operator+=(const MFloatMatrix& other) {
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            matrix[row][col] += other.matrix[row][col];
        }
    }
    return *this;
}

MFloatMatrix MFloatMatrix::operator-(const MFloatMatrix& other) const {
    MFloatMatrix result(*this);
    return result -= other;
}

MFloatMatrix& MFloatMatrix::operator-=(const MFloatMatrix& other) {
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            matrix[row][col] -= other.matrix[row][col];
        }
    }
    return *this;
}

// A tolerance of zero leaves no allowance for rounding; compare computed matrices with
// isEquivalent.
bool MFloatMatrix::operator==(const MFloatMatrix& other) const {
    return host::matricesEquivalent(matrix, other.matrix, 0.0);
}

// When inversion fails, result keeps its default-constructed value, the same as the identity
// constant. Callers that must tell this from a real inverse have to ask isSingular.
MFloatMatrix MFloatMatrix::inverse() const {
    MFloatMatrix result;
    // The inverse is received in double and narrowed to float once the helper has reported
    // success.
    double inverse[4][4];
    if (host::invertMatrix(matrix, inverse)) {
        host::copyMatrix(inverse, result.matrix);
    }
    return result;
}

MFloatMatrix MFloatMatrix::transpose() const {
    MFloatMatrix result;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            result.matrix[row][col] = matrix[col][row];
        }
    }
    return result;
}

MFloatMatrix& MFloatMatrix::setToIdentity() {
    host::setIdentity(matrix);
    return *this;
}

MFloatMatrix& MFloatMatrix::setToProduct(const MFloatMatrix& left, const MFloatMatrix& right) {
    host::multiplyMatrices(left.matrix, right.matrix, matrix);
    return *this;
}

float MFloatMatrix::det4x4() const {
    return static_cast<float>(host::determinant4x4(matrix));
}

float MFloatMatrix::det3x3() const {
    return static_cast<float>(host::determinant3x3(matrix));
}

bool MFloatMatrix::isEquivalent(const MFloatMatrix& other, float tolerance) const {
    return host::matricesEquivalent(matrix, other.matrix, tolerance);
}

// Runs the same inversion as inverse() and discards the numbers, so the two agree on what counts
// as singular, at the cost of a full inversion.
bool MFloatMatrix::isSingular() const {
    double unused[4][4];
    return !host::invertMatrix(matrix, unused);
}

std::ostream& operator<<(std::ostream& out, const MFloatMatrix& matrix) {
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
