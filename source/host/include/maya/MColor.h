// A colour with red, green, blue and alpha in single precision; alpha defaults to 1 (opaque).
// Arithmetic applies to all four components alike, so a weighted sum of opaque colours whose
// weights add up to 1 stays opaque.
#pragma once

#include <maya/MTypes.h>

#include <cassert>
#include <iosfwd>

class MColor {
public:
    constexpr MColor() = default;
    constexpr MColor(float red, float green, float blue, float alpha = 1.0f)
        : r(red), g(green), b(blue), a(alpha) {}
    explicit MColor(const float f[4]) : r(f[0]), g(f[1]), b(f[2]), a(f[3]) {}

    float& operator[](unsigned int index) {
        assert(index < 4);
        return index == 0 ? r : (index == 1 ? g : (index == 2 ? b : a));
    }
    float operator[](unsigned int index) const {
        assert(index < 4);
        return index == 0 ? r : (index == 1 ? g : (index == 2 ? b : a));
    }

    MColor operator+(const MColor& other) const {
        return MColor(r + other.r, g + other.g, b + other.b, a + other.a);
    }
    MColor operator-(const MColor& other) const {
        return MColor(r - other.r, g - other.g, b - other.b, a - other.a);
    }
    MColor operator-() const { return MColor(-r, -g, -b, -a); }
    MColor operator*(float scale) const { return MColor(r * scale, g * scale, b * scale, a * scale); }
    MColor operator/(float divisor) const {
        return MColor(r / divisor, g / divisor, b / divisor, a / divisor);
    }
    // Component-wise product (filtering one colour by another).
    MColor operator*(const MColor& other) const {
        return MColor(r * other.r, g * other.g, b * other.b, a * other.a);
    }
    MColor& operator+=(const MColor& other) { return *this = *this + other; }
    MColor& operator-=(const MColor& other) { return *this = *this - other; }
    MColor& operator*=(float scale) { return *this = *this * scale; }
    MColor& operator/=(float divisor) { return *this = *this / divisor; }

    bool operator==(const MColor& other) const {
        return r == other.r && g == other.g && b == other.b && a == other.a;
    }
    bool operator!=(const MColor& other) const { return !(*this == other); }

    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};

inline MColor operator*(float scale, const MColor& color) {
    return color * scale;
}

HOSTAPI_EXPORT std::ostream& operator<<(std::ostream& out, const MColor& color);
