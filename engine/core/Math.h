/*
 * Small value types for vectors, colours and boxes, with the scalar and rotation helpers that go
 * with them. Everything is passed and returned by value and no state is shared. Angles are given
 * in degrees and turned into radians just before the trigonometric calls.
 */
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace eng {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr bool operator==(const Vec2& o) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
    float SqrLength() const { return x * x + y * y; }
    Vec2 Normalized() const {
        float l = Length();
        // A vector of almost no length gives zero instead of being divided by a tiny number, so
        // the result is not always of unit length.
        return l > 1e-9f ? Vec2{x / l, y / l} : Vec2{};
    }
    static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
    static float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    // t is not clamped: from 0 to 10, a t of 1.5 gives 15.
    static Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
};

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0.0f) : x(x_), y(y_), z(z_) {}
    // Not explicit, so a Vec2 can be passed wherever a Vec3 is expected, with z at 0.
    constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0.0f) {}
    constexpr Vec2 xy() const { return {x, y}; }
    constexpr bool operator==(const Vec3& o) const = default;
};

struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    constexpr bool operator==(const Color& o) const = default;
    static Color Lerp(Color p, Color q, float t) {
        return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
    }
    // "#rrggbb" or "#rrggbbaa"; anything malformed gives opaque white.
    static Color Hex(const char* hex);
};

// Axis-aligned world box.
struct Bounds {
    // Needs min <= max on both axes; with them swapped on either one, Contains is false for every
    // point.
    Vec2 min, max;
    Vec2 Center() const { return (min + max) * 0.5f; }
    Vec2 Size() const { return max - min; }
    bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    // All four edges count as inside, so a point on the border between two touching rectangles is
    // in both.
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

// The bits of a float, to compare floats exactly (std::bit_cast is missing from the browser
// build's library).
inline uint32_t FloatBits(float f) {
    uint32_t u;
    // Comparing bits differs from ==: 0.0 and -0.0 are unequal, while a NaN equals itself if its
    // bits match.
    std::memcpy(&u, &f, sizeof u);
    return u;
}

inline float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
inline float Sign(float v) {
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

// Rotates v by the angle whose cosine and sine are c and s.
inline Vec2 Rotate(Vec2 v, float c, float s) {
    // A quarter turn has c = 0 and s = 1, which takes (1, 0) to (0, 1). To turn many vectors by
    // one angle, work out c and s once and call this overload.
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Rotates v by deg degrees counter-clockwise.
inline Vec2 Rotate(Vec2 v, float deg) {
    float r = deg * kDeg2Rad;
    return Rotate(v, std::cos(r), std::sin(r));
}

}  // namespace eng
