// Arithmetic shared by the double- and single-precision geometric types (MPoint/MFloatPoint,
// MVector/MFloatVector, MMatrix/MFloatMatrix), written once as templates over the element type.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>

namespace host {

// Relative size, next to the matrix's largest element, below which a pivot counts as zero.
constexpr double kSingularPivotTolerance = 1.0e-13;

template <typename T> void setIdentity(T (*m)[4]) {
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            m[row][col] = row == col ? T(1) : T(0);
        }
    }
}

template <typename From, typename To> void copyMatrix(const From (*source)[4], To (*destination)[4]) {
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            destination[row][col] = static_cast<To>(source[row][col]);
        }
    }
}

// result = left * right; result may be either operand.
template <typename T> void multiplyMatrices(const T (*left)[4], const T (*right)[4], T (*result)[4]) {
    T product[4][4];
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            product[row][col] = left[row][0] * right[0][col] + left[row][1] * right[1][col] +
                                left[row][2] * right[2][col] + left[row][3] * right[3][col];
        }
    }
    copyMatrix(product, result);
}

template <typename T> double determinant3x3(const T (*m)[4]) {
    const double a = m[0][0], b = m[0][1], c = m[0][2];
    const double d = m[1][0], e = m[1][1], f = m[1][2];
    const double g = m[2][0], h = m[2][1], i = m[2][2];
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Laplace expansion along the first two rows: products of complementary 2x2 minors.
template <typename T> double determinant4x4(const T (*m)[4]) {
    auto minor2 = [&m](int row, int c0, int c1) {
        return static_cast<double>(m[row][c0]) * m[row + 1][c1] -
               static_cast<double>(m[row][c1]) * m[row + 1][c0];
    };
    return minor2(0, 0, 1) * minor2(2, 2, 3) - minor2(0, 0, 2) * minor2(2, 1, 3) +
           minor2(0, 0, 3) * minor2(2, 1, 2) + minor2(0, 1, 2) * minor2(2, 0, 3) -
           minor2(0, 1, 3) * minor2(2, 0, 2) + minor2(0, 2, 3) * minor2(2, 0, 1);
}

// Gauss-Jordan elimination with full pivoting, in place, in double precision. Full pivoting keeps
// the smallest pivot a fair measure of how close the matrix is to singular, which is what decides
// failure: false when a pivot is zero or negligible next to the largest element.
template <typename T> bool invertMatrix(const T (*source)[4], double (*inverse)[4]) {
    copyMatrix(source, inverse);
    double largest = 0.0;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            largest = std::max(largest, std::fabs(inverse[row][col]));
        }
    }
    if (!(largest > 0.0) || !std::isfinite(largest)) {
        return false;
    }
    bool pivoted[4] = {false, false, false, false};
    int pivotRow[4] = {};
    int pivotCol[4] = {};
    for (int step = 0; step < 4; ++step) {
        double best = -1.0;
        int row = 0;
        int col = 0;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4 && !pivoted[r]; ++c) {
                if (!pivoted[c] && std::fabs(inverse[r][c]) > best) {
                    best = std::fabs(inverse[r][c]);
                    row = r;
                    col = c;
                }
            }
        }
        if (best <= kSingularPivotTolerance * largest) {
            return false;
        }
        pivoted[col] = true;
        // Move the pivot onto the diagonal; the matching column swap is undone at the end.
        if (row != col) {
            std::swap(inverse[row], inverse[col]);
        }
        pivotRow[step] = row;
        pivotCol[step] = col;
        const double scale = 1.0 / inverse[col][col];
        inverse[col][col] = 1.0;
        for (int c = 0; c < 4; ++c) {
            inverse[col][c] *= scale;
        }
        for (int r = 0; r < 4; ++r) {
            if (r == col) {
                continue;
            }
            const double factor = inverse[r][col];
            inverse[r][col] = 0.0;
            for (int c = 0; c < 4; ++c) {
                inverse[r][c] -= factor * inverse[col][c];
            }
        }
    }
    for (int step = 3; step >= 0; --step) {
        if (pivotRow[step] != pivotCol[step]) {
            for (int r = 0; r < 4; ++r) {
                std::swap(inverse[r][pivotRow[step]], inverse[r][pivotCol[step]]);
            }
        }
    }
    return true;
}

template <typename T> bool matricesEquivalent(const T (*a)[4], const T (*b)[4], double tolerance) {
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            if (!(std::fabs(static_cast<double>(a[row][col]) - b[row][col]) <= tolerance)) {
                return false;
            }
        }
    }
    return true;
}

// Row vector (x, y, z, w) times matrix.
template <typename Point, typename T> Point pointTimesMatrix(const Point& p, const T (*m)[4]) {
    Point result;
    result.x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + p.w * m[3][0];
    result.y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + p.w * m[3][1];
    result.z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + p.w * m[3][2];
    result.w = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + p.w * m[3][3];
    return result;
}

// Row vector (x, y, z, 0) times matrix: the fourth row (translation) does not contribute.
template <typename Vector, typename T> Vector vectorTimesMatrix(const Vector& v, const T (*m)[4]) {
    return Vector(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0],
                  v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                  v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]);
}

// A point at infinity (w == 0) has no cartesian form: it is left unchanged rather than made infinite.
template <typename Point> void cartesianizePoint(Point& p) {
    if (p.w != 0 && p.w != 1) {
        p.x /= p.w;
        p.y /= p.w;
        p.z /= p.w;
        p.w = 1;
    }
}

template <typename Point> void rationalizePoint(Point& p) {
    if (p.w != 0 && p.w != 1) {
        p.x /= p.w;
        p.y /= p.w;
        p.z /= p.w;
    }
}

template <typename Point> void homogenizePoint(Point& p) {
    p.x *= p.w;
    p.y *= p.w;
    p.z *= p.w;
}

template <typename Point> bool pointsEquivalent(Point a, Point b, double tolerance) {
    cartesianizePoint(a);
    cartesianizePoint(b);
    return std::fabs(static_cast<double>(a.x) - b.x) <= tolerance &&
           std::fabs(static_cast<double>(a.y) - b.y) <= tolerance &&
           std::fabs(static_cast<double>(a.z) - b.z) <= tolerance &&
           std::fabs(static_cast<double>(a.w) - b.w) <= tolerance;
}

template <typename Vector> bool vectorsEquivalent(const Vector& a, const Vector& b, double tolerance) {
    return std::fabs(static_cast<double>(a.x) - b.x) <= tolerance &&
           std::fabs(static_cast<double>(a.y) - b.y) <= tolerance &&
           std::fabs(static_cast<double>(a.z) - b.z) <= tolerance;
}

// atan2 of the cross and dot products stays accurate for nearly parallel vectors, where acos does not.
template <typename Vector> double angleBetween(const Vector& a, const Vector& b) {
    const double ax = a.x, ay = a.y, az = a.z;
    const double bx = b.x, by = b.y, bz = b.z;
    const double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
    const double dot = ax * bx + ay * by + az * bz;
    const double cross = std::sqrt(cx * cx + cy * cy + cz * cz);
    if (cross == 0.0 && dot == 0.0) {
        return 0.0;
    }
    return std::atan2(cross, dot);
}

template <typename Vector> bool vectorsParallel(const Vector& a, const Vector& b, double tolerance) {
    const double lengths = static_cast<double>(a.length()) * b.length();
    if (lengths == 0.0) {
        return false;
    }
    const double cosine =
        (static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z) /
        lengths;
    return std::fabs(1.0 - std::fabs(cosine)) <= tolerance;
}

} // namespace host
