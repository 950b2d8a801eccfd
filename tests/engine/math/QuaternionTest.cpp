/*
 * Pins down the rotation conventions of Quaternion: degrees, left-handed axes with Y up, and Euler
 * angles applied as roll, pitch, then yaw. Since different Euler triples and quaternions of
 * opposite sign can describe one rotation, most checks compare through SameRotation or by where a
 * vector lands, not component by component. Tables hold the hand-worked cases, and a sweep over a
 * grid of angles covers the combinations between them. Edge cases get rows of their own: gimbal
 * lock, opposite vectors, a zero direction and negated quaternions.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Quaternion.h"

using engine::Quaternion;
using engine::Vector3;

namespace {

// Same rotation, judged by where it sends two axes.
::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b, float tolDeg = 0.01f) {
    // Needs an angle that ignores overall sign: Euler(350, 340, 330) is Euler(-10, -20, -30) with
    // all four components negated, yet the turn is the same.
    float angle = Quaternion::Angle(a, b);
    if (angle <= tolDeg) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rotations differ by " << angle << " degrees";
}

::testing::AssertionResult Near(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
    if (Vector3::Distance(a, b) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

// Takes the difference round the circle, so a reading of 359.995 where 0 is expected is off by
// 0.005 and not by nearly a full turn.
float AngleDiff(float a, float b) { return std::fabs(engine::Mathf::DeltaAngle(a, b)); }

}  // namespace

struct EulerCase {
    Vector3 in;
    Vector3 out;  // expected EulerAngles(), each in [0, 360)
};

class EulerRoundTrip : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerRoundTrip, ReadsBackTheSameRotation) {
    const auto& c = GetParam();
    Quaternion q = Quaternion::Euler(c.in);
    Vector3 e = q.EulerAngles();
    // The range check comes on top of the comparison, because AngleDiff alone would also accept
    // -10 in place of 350.
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(e[i], 0.0f);
        EXPECT_LT(e[i], 360.0f);
        EXPECT_LT(AngleDiff(e[i], c.out[i]), 0.01f) << "axis " << i << ": " << e[i] << " vs " << c.out[i];
    }
    // Independent of the expected triple: whatever angles were read, building from them must give
    // the rotation back.
    EXPECT_TRUE(SameRotation(Quaternion::Euler(e), q));
}

// In the gimbal rows yaw and roll turn about the same line, so just their combination can be read
// back. At pitch 90 roll is subtracted, 30 - 20 = 10; at pitch -90 it is added, 40 + 20 = 60.
INSTANTIATE_TEST_SUITE_P(
    Angles, EulerRoundTrip,
    ::testing::Values(EulerCase{{0, 0, 0}, {0, 0, 0}}, EulerCase{{10, 20, 30}, {10, 20, 30}},
                      EulerCase{{-10, -20, -30}, {350, 340, 330}}, EulerCase{{45, 135, 270}, {45, 135, 270}},
                      EulerCase{{0, 359.5f, 0}, {0, 359.5f, 0}}, EulerCase{{0, 720, 0}, {0, 0, 0}},
                      EulerCase{{80, 0, 0}, {80, 0, 0}}, EulerCase{{-80, 10, 5}, {280, 10, 5}},
                      // Past 90 pitch, the same rotation reads with yaw and roll flipped.
                      EulerCase{{120, 0, 0}, {60, 180, 180}}, EulerCase{{180, 0, 0}, {0, 180, 180}},
                      // Gimbal: all of yaw and roll goes into y, z reads 0.
                      EulerCase{{90, 0, 0}, {90, 0, 0}}, EulerCase{{90, 30, 0}, {90, 30, 0}},
                      EulerCase{{90, 30, 20}, {90, 10, 0}}, EulerCase{{-90, 0, 0}, {270, 0, 0}},
                      EulerCase{{-90, 40, 0}, {270, 40, 0}}, EulerCase{{-90, 40, 20}, {270, 60, 0}},
                      EulerCase{{270, 0, 15}, {270, 15, 0}}));

// Shares a suite name with the parameterised tests without a clash, since those are registered
// under the prefix Angles/.
TEST(EulerRoundTrip, SweepKeepsRotations) {
    // Steps of 15 in pitch hit -90 and 90 exactly, so gimbal lock is met with many yaw and roll
    // pairs. That makes 25 * 13 * 9 = 2925 rotations.
    for (int x = -180; x <= 180; x += 15)
        for (int y = -180; y <= 180; y += 30)
            for (int z = -180; z <= 180; z += 45) {
                Quaternion q = Quaternion::Euler(float(x), float(y), float(z));
                Vector3 e = q.EulerAngles();
                // ASSERT stops at the first bad triple, which the message names, instead of
                // reporting thousands.
                ASSERT_TRUE(SameRotation(Quaternion::Euler(e), q, 0.02f)) << x << " " << y << " " << z;
            }
}

TEST(Quaternion, EulerAppliesZThenXThenY) {
    Quaternion q = Quaternion::Euler(30, 40, 50);
    // The rightmost factor acts first on a vector, so the product is written in the reverse of the
    // order in the test's name.
    Quaternion composed = Quaternion::AngleAxis(40, Vector3::Up()) * Quaternion::AngleAxis(30, Vector3::Right()) *
                          Quaternion::AngleAxis(50, Vector3::Forward());
    EXPECT_TRUE(SameRotation(q, composed, 1e-3f));
}

struct RotateCase {
    Vector3 euler;
    Vector3 in;
    Vector3 out;
};
class RotatesVectors : public ::testing::TestWithParam<RotateCase> {};
TEST_P(RotatesVectors, LeftHandedYUp) {
    const auto& c = GetParam();
    EXPECT_TRUE(Near(Quaternion::Euler(c.euler) * c.in, c.out));
}
// The last two rows tell the order of axes apart. With {90, 90, 0}, pitch takes forward to (0, -1,
// 0) and yaw leaves it there; yaw first would have ended at (1, 0, 0).
INSTANTIATE_TEST_SUITE_P(Axes, RotatesVectors,
                         ::testing::Values(RotateCase{{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},    // yaw right
                                           RotateCase{{0, -90, 0}, {0, 0, 1}, {-1, 0, 0}},  // yaw left
                                           RotateCase{{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},   // pitch down
                                           RotateCase{{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},    // roll
                                           RotateCase{{0, 180, 0}, {1, 2, 3}, {-1, 2, -3}},
                                           RotateCase{{90, 90, 0}, {0, 0, 1}, {0, -1, 0}},
                                           RotateCase{{0, 90, 90}, {1, 0, 0}, {0, 1, 0}}));

TEST(Quaternion, RotatingAPointAroundAPivot) {
    // What Transform.RotateAround does: pivot + q * (p - pivot).
    struct Case { Vector3 point, pivot, axis; float angle; Vector3 expected; };
    // Third row: the offset from the pivot is (0, 3, 5), a quarter turn makes it (5, 3, 0), and
    // adding the pivot gives (10, 3, 0). In the last row the point is the pivot, so the angle must
    // not matter.
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, 90, {0, 0, -1}},
        {{2, 0, 0}, {1, 0, 0}, {0, 1, 0}, 180, {0, 0, 0}},
        {{5, 3, 5}, {5, 0, 0}, {0, 1, 0}, 90, {10, 3, 0}},
        {{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, 90, {0, 0, 1}},
        {{1, 1, 1}, {1, 1, 1}, {0, 0, 1}, 37, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        Vector3 got = c.pivot + Quaternion::AngleAxis(c.angle, c.axis) * (c.point - c.pivot);
        EXPECT_TRUE(Near(got, c.expected)) << c.angle;
    }
}

TEST(Quaternion, LookRotation) {
    struct Case { Vector3 forward, up; Vector3 euler; };
    // The fifth forward is not of unit length, so scaling must not affect the result. In the last
    // row up is +X, which takes a roll of -90, written as 270.
    const Case cases[] = {
        {{0, 0, 1}, {0, 1, 0}, {0, 0, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 90, 0}},
        {{-1, 0, 0}, {0, 1, 0}, {0, 270, 0}},
        {{0, 0, -1}, {0, 1, 0}, {0, 180, 0}},
        {{0, -1, 1}, {0, 1, 0}, {45, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 0, 270}},
    };
    for (const auto& c : cases) {
        Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        EXPECT_TRUE(SameRotation(q, Quaternion::Euler(c.euler))) << c.euler.x << " " << c.euler.y << " " << c.euler.z;
        EXPECT_TRUE(Near(q * Vector3::Forward(), c.forward.Normalized()));
    }
    // A straight-down look with the default up still faces down.
    EXPECT_TRUE(Near(Quaternion::LookRotation(Vector3::Down()) * Vector3::Forward(), Vector3::Down()));
    // A zero vector gives no direction to face, so the identity is the agreed answer.
    EXPECT_EQ(Quaternion::LookRotation(Vector3::Zero()), Quaternion::Identity());
}

TEST(Quaternion, InverseUndoes) {
    Quaternion q = Quaternion::Euler(12, 250, -33);
    EXPECT_TRUE(SameRotation(q * Quaternion::Inverse(q), Quaternion::Identity(), 1e-3f));
    Vector3 v{1, -2, 3};
    EXPECT_TRUE(Near(Quaternion::Inverse(q) * (q * v), v));
}

TEST(Quaternion, SlerpMidpoints) {
    Quaternion a = Quaternion::Identity();
    struct Case { Quaternion b; float t; Quaternion mid; };
    // The fraction applies to the shorter arc: 270 degrees is the same as -90, so halfway is -45.
    // A t of 2 is held at 1 and stops at the target.
    const Case cases[] = {
        {Quaternion::Euler(0, 90, 0), 0.5f, Quaternion::Euler(0, 45, 0)},
        {Quaternion::Euler(0, 90, 0), 0.25f, Quaternion::Euler(0, 22.5f, 0)},
        {Quaternion::Euler(0, 170, 0), 0.5f, Quaternion::Euler(0, 85, 0)},
        {Quaternion::Euler(0, 270, 0), 0.5f, Quaternion::Euler(0, -45, 0)},  // short way round
        {Quaternion::Euler(0, 90, 0), 2.0f, Quaternion::Euler(0, 90, 0)},    // clamped
    };
    for (const auto& c : cases) EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, c.b, c.t), c.mid)) << c.t;
    // Without the clamp, t = 2 runs on past the target to twice the 40 degrees.
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(a, Quaternion::Euler(0, 40, 0), 2.0f),
                             Quaternion::Euler(0, 80, 0)));
    // Negated target is the same rotation; the midpoint must not swing the long way.
    Quaternion b = Quaternion::Euler(0, 90, 0);
    Quaternion nb{-b.x, -b.y, -b.z, -b.w};
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, nb, 0.5f), Quaternion::Euler(0, 45, 0)));
    // Lerp can share Slerp's answer because t is 0.5: the middle of the chord points at the middle
    // of the arc. At other fractions the two differ.
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, nb, 0.5f), Quaternion::Euler(0, 45, 0)));
}

TEST(Quaternion, AngleAxisRoundTrip) {
    struct Case { float angle; Vector3 axis; };
    // Angles stay between 0 and 180, where angle and axis are unique; 270 about one axis equals 90
    // about its opposite. The axis need not be of unit length: (3, 4, 0) reads back as (0.6, 0.8,
    // 0).
    const Case cases[] = {{30, {0, 1, 0}}, {170, {1, 1, 0}}, {90, {0, 0, -1}}, {1, {3, 4, 0}}};
    for (const auto& c : cases) {
        Quaternion q = Quaternion::AngleAxis(c.angle, c.axis);
        float angle;
        Vector3 axis;
        q.ToAngleAxis(angle, axis);
        EXPECT_NEAR(angle, c.angle, 1e-3f);
        EXPECT_TRUE(Near(axis, c.axis.Normalized()));
        EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), q), c.angle, 1e-2f);
    }
}

TEST(Quaternion, FromToRotation) {
    struct Case { Vector3 from, to; };
    // For the two opposite pairs any perpendicular axis will do, so the check looks at where from
    // lands and not at the quaternion itself.
    const Case cases[] = {{{0, 0, 1}, {1, 0, 0}}, {{1, 2, 3}, {-3, 1, 0}}, {{0, 1, 0}, {0, 1, 0}},
                          {{0, 0, 1}, {0, 0, -1}}, {{1, 0, 0}, {-2, 0, 0}}};
    for (const auto& c : cases) {
        Quaternion q = Quaternion::FromToRotation(c.from, c.to);
        EXPECT_TRUE(Near(q * c.from.Normalized(), c.to.Normalized()));
    }
}

TEST(Quaternion, RotateTowardsStepsByAtMostTheLimit) {
    Quaternion from = Quaternion::Identity(), to = Quaternion::Euler(0, 90, 0);
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(from, to, 30), Quaternion::Euler(0, 30, 0)));
    // A limit of 200 exceeds the 90 degrees left, so the step ends on the target without
    // overshooting.
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(from, to, 200), to));
}

TEST(Quaternion, EqualityTreatsNegatedAsSame) {
    Quaternion q = Quaternion::Euler(10, 20, 30);
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(q, (Quaternion{-q.x, -q.y, -q.z, -q.w}));
    // One degree of roll must still count as different, which bounds how loose the equality may
    // be.
    EXPECT_NE(q, Quaternion::Euler(10, 20, 31));
}
