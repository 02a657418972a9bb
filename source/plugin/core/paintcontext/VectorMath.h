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
inline vector operator*(const vector& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

inline float dot(const vector& a, const vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline float lengthSquared(const vector& v) { return dot(v, v); }

inline float length(const vector& v) { return std::sqrt(lengthSquared(v)); }

// The right-handed a x b.
inline vector cross(const vector& a, const vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline vector normalized(const vector& v) { return v * (1.0f / length(v)); }

// The (unnormalized) normal of the triangle a, b, c: (b - a) x (c - a).
inline vector normal(const vector& a, const vector& b, const vector& c) { return cross(b - a, c - a); }

// The point with barycentric coordinates u (towards b) and v (towards c) in the triangle a, b, c.
inline vector uvBlend(const vector& a, const vector& b, const vector& c, float u, float v) {
    return a * (1.0f - u - v) + b * u + c * v;
}

// A half-line from origin along direction (not necessarily normalized).
struct Ray {
    vector origin;
    vector direction;
};

// The volume a screen brush paints: a cone cut by the near and far clip planes, around the ray through
// the cursor. Built from the cursor by the paint context.
// Its first two members are the cursor ray (asRay).
struct ConicalFrustum {
    // The cursor's point on the near clip plane.
    vector origin;
    // Far point minus near point (not normalized).
    vector direction;
    // The brush radius in scene units at the near and at the far end.
    float nearRadius = 0.0f;
    float farRadius = 0.0f;

    // Whether p lies inside; d is then its distance from the axis divided by the radius at its depth
    // (0 on the axis, 1 on the rim). A frustum shorter or thinner than 0.0001 contains nothing.
    bool contains(const vector& p, float& d) const {
        const float axisLength = length(direction);
        if (axisLength < 0.0001f) {
            return false;
        }
        const vector relative = p - origin;
        const vector axis = direction * (1.0f / axisLength);
        const float t = dot(relative, axis);
        if (t < 0.0f || t > axisLength) {
            return false;
        }
        const float f = t / axisLength;
        const float radius = farRadius * f + nearRadius * (1.0f - f);
        if (radius < 0.0001f) {
            return false;
        }
        d = length(relative - axis * t) / radius;
        return d <= 1.0f;
    }

    Ray asRay() const { return {origin, direction}; }
};

} // namespace VectorMath
