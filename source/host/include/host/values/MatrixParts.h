// Parts of a transformation matrix that host code takes apart.
#pragma once

#include <maya/MMatrix.h>

#include <cmath>

namespace host {

// The upper 3x3 block with each row normalised: a matrix's rotation without its scale (a row of
// length 0 becomes the identity's row).
inline MMatrix rotationOnly(const MMatrix& matrix) {
    MMatrix rotation;
    for (unsigned int row = 0; row < 3; ++row) {
        const double length = std::sqrt(matrix(row, 0) * matrix(row, 0) + matrix(row, 1) * matrix(row, 1) +
                                        matrix(row, 2) * matrix(row, 2));
        for (unsigned int column = 0; column < 3; ++column) {
            rotation(row, column) = length > 0.0 ? matrix(row, column) / length : (row == column ? 1.0 : 0.0);
        }
    }
    return rotation;
}

} // namespace host
