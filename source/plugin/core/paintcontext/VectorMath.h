// The position type of the painting code: three 32-bit floats, the precision the host hands out for
// mesh points and the viewport draws with.
#pragma once

#include <cmath>

namespace VectorMath {

struct vector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline vector operator-(const vector& a, const vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vector operator+(const vector& a, const vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vector operator*(const vector& v, float factor) { return {v.x * factor, v.y * factor, v.z * factor}; }

inline float dot(const vector& a, const vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline float lengthSquared(const vector& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

inline float length(const vector& v) { return std::sqrt(lengthSquared(v)); }

} // namespace VectorMath
