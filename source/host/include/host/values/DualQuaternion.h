// The small amount of quaternion and dual quaternion arithmetic that dual quaternion skinning needs.
// Matrices follow the host's convention: points are row vectors, p' = p * M, so the rows of a rotation
// matrix are the images of the x, y and z axes and the translation is the fourth row.
#pragma once

#include <cmath>

namespace host {

struct Quaternion {
    double w = 1.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    double dot(const Quaternion& other) const {
        return w * other.w + x * other.x + y * other.y + z * other.z;
    }
    double length() const { return std::sqrt(dot(*this)); }
};

inline Quaternion operator*(const Quaternion& a, const Quaternion& b) {
    return Quaternion{
        a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
        a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

// The unit quaternion of a proper rotation given as a row-vector matrix (p' = p * rotation). Picks
// the largest of w, x, y, z to divide by, which keeps the result accurate for every angle.
inline Quaternion quaternionFromRotationRows(const double rotation[3][3]) {
    // m is the same rotation for column vectors (m = rotation transposed), the usual textbook form.
    auto m = [&rotation](int row, int col) { return rotation[col][row]; };
    const double trace = m(0, 0) + m(1, 1) + m(2, 2);
    Quaternion q;
    if (trace > 0.0) {
        const double s = 2.0 * std::sqrt(trace + 1.0);
        q = {0.25 * s, (m(2, 1) - m(1, 2)) / s, (m(0, 2) - m(2, 0)) / s, (m(1, 0) - m(0, 1)) / s};
    } else if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2)) {
        const double s = 2.0 * std::sqrt(1.0 + m(0, 0) - m(1, 1) - m(2, 2));
        q = {(m(2, 1) - m(1, 2)) / s, 0.25 * s, (m(0, 1) + m(1, 0)) / s, (m(0, 2) + m(2, 0)) / s};
    } else if (m(1, 1) > m(2, 2)) {
        const double s = 2.0 * std::sqrt(1.0 + m(1, 1) - m(0, 0) - m(2, 2));
        q = {(m(0, 2) - m(2, 0)) / s, (m(0, 1) + m(1, 0)) / s, 0.25 * s, (m(1, 2) + m(2, 1)) / s};
    } else {
        const double s = 2.0 * std::sqrt(1.0 + m(2, 2) - m(0, 0) - m(1, 1));
        q = {(m(1, 0) - m(0, 1)) / s, (m(0, 2) + m(2, 0)) / s, (m(1, 2) + m(2, 1)) / s, 0.25 * s};
    }
    const double length = q.length();
    return Quaternion{q.w / length, q.x / length, q.y / length, q.z / length};
}

// A rigid transform as a dual quaternion real + eps * dual: real is the rotation, dual = t * real / 2
// for the translation t. Blends of these are formed by plain weighted sums, so the type is just eight
// numbers with the operations that take.
struct DualQuaternion {
    Quaternion real;
    Quaternion dual{0.0, 0.0, 0.0, 0.0};

    static DualQuaternion fromRotationTranslation(const Quaternion& rotation, const double translation[3]) {
        const Quaternion pureTranslation{0.0, translation[0], translation[1], translation[2]};
        const Quaternion half = pureTranslation * rotation;
        return DualQuaternion{rotation, Quaternion{0.5 * half.w, 0.5 * half.x, 0.5 * half.y, 0.5 * half.z}};
    }

    static DualQuaternion zero() {
        return DualQuaternion{Quaternion{0.0, 0.0, 0.0, 0.0}, Quaternion{0.0, 0.0, 0.0, 0.0}};
    }

    // this += weight * other
    void addScaled(const DualQuaternion& other, double weight) {
        real.w += weight * other.real.w;
        real.x += weight * other.real.x;
        real.y += weight * other.real.y;
        real.z += weight * other.real.z;
        dual.w += weight * other.dual.w;
        dual.x += weight * other.dual.x;
        dual.y += weight * other.dual.y;
        dual.z += weight * other.dual.z;
    }

    // Applies the rigid transform of this dual quaternion after dividing it by the length of its real
    // part (a blend is not unit length). The real part must not be zero. The translation comes from
    // 2 * (w_r * v_d - w_d * v_r + v_r x v_d), which equals t for an exact rigid dual quaternion and is
    // the usual projection onto rigid motions for a blended one.
    void transformPoint(const double point[3], double result[3]) const {
        const double inverseLength = 1.0 / real.length();
        const double rw = real.w * inverseLength, rx = real.x * inverseLength, ry = real.y * inverseLength,
                     rz = real.z * inverseLength;
        const double dw = dual.w * inverseLength, dx = dual.x * inverseLength, dy = dual.y * inverseLength,
                     dz = dual.z * inverseLength;
        // Rotation: p + 2 * v x (v x p + w * p).
        const double cx = ry * point[2] - rz * point[1] + rw * point[0];
        const double cy = rz * point[0] - rx * point[2] + rw * point[1];
        const double cz = rx * point[1] - ry * point[0] + rw * point[2];
        const double rotatedX = point[0] + 2.0 * (ry * cz - rz * cy);
        const double rotatedY = point[1] + 2.0 * (rz * cx - rx * cz);
        const double rotatedZ = point[2] + 2.0 * (rx * cy - ry * cx);
        const double tx = 2.0 * (rw * dx - dw * rx + ry * dz - rz * dy);
        const double ty = 2.0 * (rw * dy - dw * ry + rz * dx - rx * dz);
        const double tz = 2.0 * (rw * dz - dw * rz + rx * dy - ry * dx);
        result[0] = rotatedX + tx;
        result[1] = rotatedY + ty;
        result[2] = rotatedZ + tz;
    }
};

} // namespace host
