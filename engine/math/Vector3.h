/*
 * Supplies the three-float vector that the quaternion, ray and four-component types build on.
 * Angle, projection and clamping helpers work from squared lengths and dot products, taking a root
 * only where a real length is needed. SmoothDamp is the one helper that carries state between
 * calls, through a velocity the caller owns. Equality is approximate, and the handedness fixes the
 * sign of Cross and SignedAngle.
 */
#pragma once

#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/math/Vector2.h"

namespace engine {

// Left-handed, Y up, Z forward.
struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vector3(float x_, float y_) : x(x_), y(y_), z(0) {}
    // Implicit both ways, like the engine; mixing the two in one operator is
    // ambiguous on purpose.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}
    // Converting to two dimensions drops z silently.
    constexpr operator Vector2() const { return {x, y}; }

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Down() { return {0, -1, 0}; }
    static constexpr Vector3 Forward() { return {0, 0, 1}; }
    static constexpr Vector3 Back() { return {0, 0, -1}; }
    static constexpr Vector3 Right() { return {1, 0, 0}; }
    static constexpr Vector3 Left() { return {-1, 0, 0}; }
    static constexpr Vector3 PositiveInfinity() {
        return {Mathf::Infinity, Mathf::Infinity, Mathf::Infinity};
    }
    static constexpr Vector3 NegativeInfinity() {
        return {Mathf::NegativeInfinity, Mathf::NegativeInfinity, Mathf::NegativeInfinity};
    }

    // Any index other than 0 or 1 refers to z, without a range check.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    Vector3 Normalized() const {
        float m = Magnitude();
        // A length of 1e-5 or less yields zero rather than an unstable direction. Quaternion code
        // tests for that zero to detect unusable axes.
        return m > 1e-5f ? Vector3{x / m, y / m, z / m} : Zero();
    }
    void Normalize() { *this = Normalized(); }
    void Set(float nx, float ny, float nz) { x = nx; y = ny; z = nz; }

    Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3& operator*=(float d) { x *= d; y *= d; z *= d; return *this; }
    Vector3& operator/=(float d) { x /= d; y /= d; z /= d; return *this; }

    static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Cross(Up, Forward) == Right.
    static Vector3 Cross(const Vector3& a, const Vector3& b) {
        // Order matters, as swapping the arguments negates the result. Parallel inputs give zero,
        // and otherwise the length is the product of both lengths and the sine of the angle
        // between them.
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(const Vector3& a, const Vector3& b) {
        return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}.Magnitude();
    }
    static float Magnitude(const Vector3& v) { return v.Magnitude(); }
    static float SqrMagnitude(const Vector3& v) { return v.SqrMagnitude(); }
    static Vector3 Normalize(const Vector3& v) { return v.Normalized(); }
    static Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
        // A factor outside 0 to 1 extrapolates past the end points.
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
        Vector3 d{target.x - current.x, target.y - current.y, target.z - current.z};
        float sq = d.SqrMagnitude();
        // A step that reaches the target returns it exactly, so repeated calls settle without
        // jitter. Negative steps skip this test, because their square would look positive, and
        // move away.
        if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta))
            return target;
        float s = maxDistanceDelta / std::sqrt(sq);
        return {current.x + d.x * s, current.y + d.y * s, current.z + d.z * s};
    }
    // Unsigned angle in degrees, [0, 180].
    static float Angle(const Vector3& from, const Vector3& to) {
        float denom = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
        // A zero-length input has no direction, so the angle is defined as 0 and the division is
        // skipped.
        if (denom < 1e-15f) return 0.0f;
        // Clamping absorbs rounding for parallel vectors, which could otherwise hand acos a value
        // just above 1.
        float d = Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f);
        return std::acos(d) * Mathf::Rad2Deg;
    }
    // Positive when turning from `from` to `to` is clockwise looking down
    // `axis` from its tip (Forward -> Right around Up is +90).
    static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
        // The axis only decides the sign. The size is still the full angle between the vectors,
        // not the angle measured around the axis.
        return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
    }
    static Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 Project(const Vector3& v, const Vector3& onNormal) {
        float sq = Dot(onNormal, onNormal);
        if (sq < Mathf::Epsilon) return Zero();
        // Dividing by the squared length means onNormal need not be unit length: (3, 4, 0) onto
        // (2, 0, 0) gives s = 6 / 4 = 1.5 and the result (3, 0, 0).
        float s = Dot(v, onNormal) / sq;
        return {onNormal.x * s, onNormal.y * s, onNormal.z * s};
    }
    static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
        // With a near-zero normal Project returns zero, so v comes back unchanged.
        Vector3 p = Project(v, planeNormal);
        return {v.x - p.x, v.y - p.y, v.z - p.z};
    }
    static Vector3 Reflect(const Vector3& dir, const Vector3& normal) {
        // Assumes a unit normal; the component along it is reversed and the rest is kept.
        float f = -2.0f * Dot(normal, dir);
        return {f * normal.x + dir.x, f * normal.y + dir.y, f * normal.z + dir.z};
    }
    static Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
        float sq = v.SqrMagnitude();
        if (sq > maxLength * maxLength) {
            float s = maxLength / std::sqrt(sq);
            return {v.x * s, v.y * s, v.z * s};
        }
        return v;
    }
    // Works per component, so the result may equal neither input: (1, 5, 0) and (2, 3, 0) give (1,
    // 3, 0).
    static Vector3 Min(const Vector3& a, const Vector3& b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }
    static Vector3 Max(const Vector3& a, const Vector3& b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }
    // Only declared here because the body uses the free operators that follow the struct.
    static Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& currentVelocity,
                              float smoothTime, float maxSpeed, float deltaTime);
};

inline Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator-(const Vector3& a) { return {-a.x, -a.y, -a.z}; }
inline Vector3 operator*(const Vector3& a, float d) { return {a.x * d, a.y * d, a.z * d}; }
inline Vector3 operator*(float d, const Vector3& a) { return {a.x * d, a.y * d, a.z * d}; }
inline Vector3 operator/(const Vector3& a, float d) { return {a.x / d, a.y / d, a.z / d}; }
// Approximate, like the engine: equal when closer than 1e-5.
inline bool operator==(const Vector3& a, const Vector3& b) {
    return (a - b).SqrMagnitude() < 1e-5f * 1e-5f;
}
inline bool operator!=(const Vector3& a, const Vector3& b) { return !(a == b); }

// Eases current towards target like a critically damped spring. Pass the same currentVelocity
// variable on each call, since it is both read and updated. Starting at rest at 0 with target 10,
// smoothTime 1, deltaTime 0.5 and a high maxSpeed, the output is about 2.63 and the velocity about
// 7.37.
inline Vector3 Vector3::SmoothDamp(const Vector3& current, const Vector3& target, Vector3& currentVelocity,
                                   float smoothTime, float maxSpeed, float deltaTime) {
    // The floor keeps the division for omega finite when smoothTime is zero or negative.
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector3 change = current - target;
    Vector3 originalTo = target;
    // Limiting the distance limits the speed. The spring then pulls towards a nearer goal on the
    // line to the target, which is why the real target was saved first.
    change = ClampMagnitude(change, maxSpeed * smoothTime);
    Vector3 goal = current - change;
    Vector3 temp = (currentVelocity + omega * change) * deltaTime;
    // temp must be computed from the old velocity before this line overwrites it.
    currentVelocity = (currentVelocity - omega * temp) * exp;
    Vector3 output = goal + (change + temp) * exp;
    // A positive dot product means the output has passed the real target, so it is pinned there to
    // prevent overshoot.
    if (Dot(originalTo - current, output - originalTo) > 0.0f) {
        output = originalTo;
        // The output was just set to the target, so both branches give zero velocity; the test on
        // deltaTime avoids 0 / 0.
        currentVelocity = deltaTime > 0.0f ? (output - originalTo) / deltaTime : Zero();
    }
    return output;
}

}  // namespace engine
