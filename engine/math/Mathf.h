/*
 * Gathers stateless scalar maths for the engine: thin wrappers over the standard functions, then
 * clamping, interpolation, angle and rounding helpers built on one another. Clamp01 bounds the
 * interpolators, and Repeat carries the periodic and angle functions. Trigonometric wrappers take
 * and return radians, while the functions with Angle in their name work in degrees. SmoothDamp is
 * the one that needs memory between calls, and the caller holds it in currentVelocity.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

// Scalar helpers with the engine's conventions (degrees, clamped lerps,
// round-half-to-even).
struct Mathf {
    static constexpr float PI = 3.14159265358979f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    // The smallest positive denormal, not the gap between 1 and the next float; far too small as a
    // general comparison tolerance.
    static constexpr float Epsilon = std::numeric_limits<float>::denorm_min();
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();

    static float Abs(float f) { return std::fabs(f); }
    static int Abs(int v) { return v < 0 ? -v : v; }
    static float Sqrt(float f) { return std::sqrt(f); }
    static float Sin(float f) { return std::sin(f); }
    static float Cos(float f) { return std::cos(f); }
    static float Tan(float f) { return std::tan(f); }
    static float Asin(float f) { return std::asin(f); }
    static float Acos(float f) { return std::acos(f); }
    static float Atan(float f) { return std::atan(f); }
    static float Atan2(float y, float x) { return std::atan2(y, x); }
    static float Pow(float f, float p) { return std::pow(f, p); }
    static float Exp(float f) { return std::exp(f); }
    static float Log(float f) { return std::log(f); }
    static float Log10(float f) { return std::log10(f); }
    static float Floor(float f) { return std::floor(f); }
    static float Ceil(float f) { return std::ceil(f); }
    // If either argument is NaN the comparison is false and b is returned, so argument order
    // matters here and in Max.
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int Min(int a, int b) { return a < b ? a : b; }
    static int Max(int a, int b) { return a > b ? a : b; }

    static float Clamp(float value, float min, float max) {
        if (value < min) return min;
        if (value > max) return max;
        return value;
    }
    static int Clamp(int value, int min, int max) {
        if (value < min) return min;
        if (value > max) return max;
        return value;
    }
    static float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    static float InverseLerp(float a, float b, float value) {
        // An empty range would divide by zero. Reversed ranges work: from 10 to 0, the value 7.5
        // gives -2.5 / -10 = 0.25.
        if (a == b) return 0.0f;
        return Clamp01((value - a) / (b - a));
    }

    // 1 for zero and positive values, like the engine.
    static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

    static float Repeat(float t, float length) {
        // floor makes negatives wrap upwards: -30 with length 360 gives -30 + 360 = 330. The clamp
        // catches rounding that lands just outside the range.
        return Clamp(t - std::floor(t / length) * length, 0.0f, length);
    }
    static float PingPong(float t, float length) {
        t = Repeat(t, length * 2.0f);
        // Folds a cycle of twice the length: t = 5 with length 3 gives 3 - |5 - 3| = 1.
        return length - std::fabs(t - length);
    }

    // Shortest signed difference between two angles, in (-180, 180].
    static float DeltaAngle(float current, float target) {
        // From 350 to 10 the raw -340 repeats to 20, the short way round. A result above 180 is
        // turned into the negative way.
        float delta = Repeat(target - current, 360.0f);
        if (delta > 180.0f) delta -= 360.0f;
        return delta;
    }
    static float LerpAngle(float a, float b, float t) {
        float delta = Repeat(b - a, 360.0f);
        if (delta > 180.0f) delta -= 360.0f;
        // The result isn't wrapped: 350 to 10 at t = 0.5 gives 360.
        return a + delta * Clamp01(t);
    }
    static float MoveTowards(float current, float target, float maxDelta) {
        // Returning the target itself prevents overshoot and jitter around it. A negative maxDelta
        // fails this test and moves away from the target.
        if (std::fabs(target - current) <= maxDelta) return target;
        return current + Sign(target - current) * maxDelta;
    }
    static float MoveTowardsAngle(float current, float target, float maxDelta) {
        float delta = DeltaAngle(current, target);
        if (-maxDelta < delta && delta < maxDelta) return target;
        // Steps towards the nearest equivalent of target: 350 to 10 with maxDelta 5 aims at 370
        // and gives 355.
        return MoveTowards(current, current + delta, maxDelta);
    }

    static bool Approximately(float a, float b) {
        return std::fabs(b - a) <
               Max(1e-6f * Max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
    }

    static float SmoothStep(float from, float to, float t) {
        t = Clamp01(t);
        // Flat at both ends: t = 0.25 becomes 0.15625. Here t is a fraction, not a value between
        // two edges.
        t = -2.0f * t * t * t + 3.0f * t * t;
        return to * t + from * (1.0f - t);
    }

    // Critically damped spring towards target; deltaTime is passed in so
    // callers stay deterministic.
    static float SmoothDamp(float current, float target, float& currentVelocity,
                            float smoothTime, float maxSpeed, float deltaTime) {
        // Keeps omega finite when smoothTime is zero or negative.
        smoothTime = Max(0.0001f, smoothTime);
        float omega = 2.0f / smoothTime;
        float x = omega * deltaTime;
        // Polynomial approximation of e^-x, which stays between 0 and 1 for any x of zero or more.
        float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
        float change = current - target;
        float originalTo = target;
        float maxChange = maxSpeed * smoothTime;
        change = Clamp(change, -maxChange, maxChange);
        // Moves the working target to match the clamped change, so the step still starts from
        // current.
        target = current - change;
        float temp = (currentVelocity + omega * change) * deltaTime;
        currentVelocity = (currentVelocity - omega * temp) * exp;
        float output = target + (change + temp) * exp;
        // True when the step passed the real target; it then lands on it and the velocity becomes
        // zero. The deltaTime test avoids 0 / 0 when a zero-length step starts on the target.
        if ((originalTo - current > 0.0f) == (output > originalTo)) {
            output = originalTo;
            currentVelocity = deltaTime > 0.0f ? (output - originalTo) / deltaTime : 0.0f;
        }
        return output;
    }
    static float SmoothDamp(float current, float target, float& currentVelocity,
                            float smoothTime, float deltaTime) {
        // An infinite speed makes the clamp do nothing. The fifth argument here is deltaTime, not
        // maxSpeed.
        return SmoothDamp(current, target, currentVelocity, smoothTime, Infinity, deltaTime);
    }

    // Halves go to the even neighbour (2.5 -> 2, 3.5 -> 4).
    static float Round(float f) {
        float r = std::floor(f);
        float diff = f - r;
        if (diff > 0.5f) return r + 1.0f;
        if (diff < 0.5f) return r;
        // Also holds below zero: -2.5 has r = -3, which is odd, so it goes to -2.
        return std::fmod(r, 2.0f) == 0.0f ? r : r + 1.0f;
    }
    // The rounded value must fit an int, as the cast is undefined otherwise; the same goes for
    // FloorToInt and CeilToInt.
    static int RoundToInt(float f) { return static_cast<int>(Round(f)); }
    static int FloorToInt(float f) { return static_cast<int>(std::floor(f)); }
    static int CeilToInt(float f) { return static_cast<int>(std::ceil(f)); }

    // A power of two has one bit set, which value - 1 clears: 8 & 7 is 0, but 6 & 5 is 4.
    static bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }
    static int NextPowerOfTwo(int value) {
        if (value <= 0) return 0;
        int p = 1;
        while (p < value) p <<= 1;
        return p;
    }
};

}  // namespace engine
