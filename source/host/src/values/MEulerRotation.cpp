#include <maya/MEulerRotation.h>

#include <cmath>

const MEulerRotation MEulerRotation::identity;

namespace {

MMatrix axisRotation(int axis, double angle) {
    MMatrix m;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Row-vector form: p * R rotates p counter-clockwise about the axis (right-handed).
    const int a = (axis + 1) % 3;
    const int b = (axis + 2) % 3;
    m[a][a] = c;
    m[a][b] = s;
    m[b][a] = -s;
    m[b][b] = c;
    return m;
}

// The axes in the order they apply.
void axesOf(MEulerRotation::RotationOrder order, int axes[3]) {
    static const int table[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
    for (int i = 0; i < 3; ++i) {
        axes[i] = table[order][i];
    }
}

} // namespace

MMatrix MEulerRotation::asMatrix() const {
    int axes[3];
    axesOf(order, axes);
    const double angles[3] = {x, y, z};
    return axisRotation(axes[0], angles[axes[0]]) * axisRotation(axes[1], angles[axes[1]]) *
           axisRotation(axes[2], angles[axes[2]]);
}

MEulerRotation MEulerRotation::decompose(const MMatrix& matrix, RotationOrder order) {
    // Normalise the rows to remove scale.
    double m[3][3];
    for (int row = 0; row < 3; ++row) {
        const double length = std::sqrt(matrix[row][0] * matrix[row][0] + matrix[row][1] * matrix[row][1] +
                                        matrix[row][2] * matrix[row][2]);
        for (int col = 0; col < 3; ++col) {
            m[row][col] = length > 0.0 ? matrix[row][col] / length : 0.0;
        }
    }
    // For the order (i, j, k) the matrix is Ri * Rj * Rk; with parity +1 for the cyclic orders.
    int axes[3];
    axesOf(order, axes);
    const int i = axes[0];
    const int j = axes[1];
    const int k = axes[2];
    const double parity = ((j - i + 3) % 3 == 1) ? 1.0 : -1.0;
    const double sj = -parity * m[i][k];
    double ai = 0.0;
    double aj = std::asin(std::fmax(-1.0, std::fmin(1.0, sj)));
    double ak = 0.0;
    if (std::fabs(sj) < 1.0 - 1.0e-12) {
        ai = std::atan2(parity * m[j][k], m[k][k]);
        ak = std::atan2(parity * m[i][j], m[i][i]);
    } else {
        // Gimbal lock: only the sum (or difference) of the outer angles is defined; put it in the first.
        ai = std::atan2(-parity * m[k][j], m[j][j]);
    }
    double angles[3] = {0.0, 0.0, 0.0};
    angles[i] = ai;
    angles[j] = aj;
    angles[k] = ak;
    return MEulerRotation(angles[0], angles[1], angles[2], order);
}

MEulerRotation MEulerRotation::operator*(const MEulerRotation& other) const {
    return decompose(asMatrix() * other.asMatrix(), order);
}

bool MEulerRotation::isEquivalent(const MEulerRotation& other, double tolerance) const {
    return asMatrix().isEquivalent(other.asMatrix(), tolerance);
}
