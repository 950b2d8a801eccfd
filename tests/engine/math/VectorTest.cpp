/*
 * Fixes the vector types' arithmetic and conventions with values that can be checked by hand.
 * Vector3 gets the most attention: left-handed cross products, approximate equality, signed
 * angles, projections, and stepping toward a target. Many EXPECT_EQ checks lean on that
 * approximate equality, so they tolerate small rounding errors. Zero and tiny vectors have defined
 * results, so callers need no check of their own before asking for an angle, a projection or a
 * unit vector.
 */
#include <gtest/gtest.h>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

TEST(Vector3, CrossFollowsLeftHandedAxes) {
    EXPECT_EQ(Vector3::Cross(Vector3::Up(), Vector3::Forward()), Vector3::Right());
    EXPECT_EQ(Vector3::Cross(Vector3::Forward(), Vector3::Right()), Vector3::Up());
    EXPECT_EQ(Vector3::Cross(Vector3::Right(), Vector3::Up()), Vector3::Forward());
}

TEST(Vector3, EqualityIsApproximate) {
    // A gap of 0.000005 passes as equal and one of 0.0001 does not, so the tolerance lies between
    // them.
    EXPECT_EQ((Vector3{1, 2, 3}), (Vector3{1, 2, 3.000005f}));
    EXPECT_NE((Vector3{1, 2, 3}), (Vector3{1, 2, 3.0001f}));
}

struct SignedAngleCase {
    Vector3 from, to, axis;
    float expected;
};
class SignedAngle : public ::testing::TestWithParam<SignedAngleCase> {};
TEST_P(SignedAngle, ClockwiseSeenFromAxisTipIsPositive) {
    const auto& c = GetParam();
    EXPECT_NEAR(Vector3::SignedAngle(c.from, c.to, c.axis), c.expected, 1e-3f);
}
// Turning the axis over flips the sign, as the third row shows against the first. Lengths play no
// part: the last row mixes 2 and about 4.24 and still gives 45.
INSTANTIATE_TEST_SUITE_P(Cases, SignedAngle,
                         ::testing::Values(SignedAngleCase{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 90},
                                           SignedAngleCase{{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, -90},
                                           SignedAngleCase{{0, 0, 1}, {1, 0, 0}, {0, -1, 0}, -90},
                                           SignedAngleCase{{1, 0, 1}, {1, 0, -1}, {0, 1, 0}, 90},
                                           SignedAngleCase{{0, 0, 1}, {0, 0, 1}, {0, 1, 0}, 0},
                                           SignedAngleCase{{0, 0, 2}, {3, 0, 3}, {0, 1, 0}, 45}));

TEST(Vector3, AngleAndDistance) {
    EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {0, 5, 0}), 90, 1e-4f);
    EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {-1, 0, 0}), 180, 1e-4f);
    EXPECT_EQ(Vector3::Angle(Vector3::Zero(), {1, 0, 0}), 0);
    EXPECT_NEAR(Vector3::Distance({1, 2, 3}, {4, 6, 3}), 5, 1e-5f);
}

TEST(Vector3, ProjectionsAndClamps) {
    Vector3 v{3, 4, 5};
    // The target's length must cancel: the dot product 8 over the squared length 4 gives 2, and 2
    // * (0, 2, 0) is (0, 4, 0).
    EXPECT_EQ(Vector3::Project(v, {0, 2, 0}), (Vector3{0, 4, 0}));
    EXPECT_EQ(Vector3::ProjectOnPlane(v, {0, 2, 0}), (Vector3{3, 0, 5}));
    EXPECT_EQ(Vector3::Project(v, Vector3::Zero()), Vector3::Zero());
    EXPECT_NEAR(Vector3::ClampMagnitude(v, 2).Magnitude(), 2, 1e-5f);
    // A vector already shorter than the limit is left as it is, not stretched to it.
    EXPECT_EQ(Vector3::ClampMagnitude({0, 1, 0}, 2), (Vector3{0, 1, 0}));
    EXPECT_EQ(Vector3::Scale({1, 2, 3}, {2, 3, 4}), (Vector3{2, 6, 12}));
    EXPECT_EQ(Vector3::Min({1, 5, 3}, {2, 3, 4}), (Vector3{1, 3, 3}));
    EXPECT_EQ(Vector3::Max({1, 5, 3}, {2, 3, 4}), (Vector3{2, 5, 4}));
    EXPECT_EQ(Vector3::Reflect({1, -1, 0}, {0, 1, 0}), (Vector3{1, 1, 0}));
}

TEST(Vector3, LerpAndMoveTowards) {
    Vector3 a{0, 0, 0}, b{10, 0, 0};
    EXPECT_EQ(Vector3::Lerp(a, b, 0.25f), (Vector3{2.5f, 0, 0}));
    EXPECT_EQ(Vector3::Lerp(a, b, 2), b);
    EXPECT_EQ(Vector3::LerpUnclamped(a, b, 2), (Vector3{20, 0, 0}));
    // The third argument is a distance, not a fraction: 3 units along, and with 30 it stops at b.
    EXPECT_EQ(Vector3::MoveTowards(a, b, 3), (Vector3{3, 0, 0}));
    EXPECT_EQ(Vector3::MoveTowards(a, b, 30), b);
}

TEST(Vector3, NormalizeTinyIsZero) {
    // Too short to carry a usable direction, so the result is zero and not a blown-up unit vector.
    EXPECT_EQ((Vector3{1e-7f, 0, 0}).Normalized(), Vector3::Zero());
    Vector3 v{0, 3, 4};
    v.Normalize();
    EXPECT_EQ(v, (Vector3{0, 0.6f, 0.8f}));
    EXPECT_FLOAT_EQ(v[2], 0.8f);
}

TEST(Vector3, SmoothDampConvergesWithoutOvershoot) {
    Vector3 pos{0, 0, 0}, vel{}, target{10, 0, 0};
    float last = 0;
    for (int i = 0; i < 300; ++i) {
        // vel must live outside the loop, as the damping continues from the speed of the previous
        // step. 300 steps of 1/30 make ten seconds, far beyond the smoothing time of 0.3.
        pos = Vector3::SmoothDamp(pos, target, vel, 0.3f, engine::Mathf::Infinity, 1.0f / 30);
        ASSERT_LE(pos.x, 10.0f + 1e-4f);
        // Each step may stand still or advance but not fall back, apart from rounding.
        ASSERT_GE(pos.x, last - 1e-5f);
        last = pos.x;
    }
    EXPECT_NEAR(pos.x, 10, 1e-3f);
}

TEST(Vector2, ConvertsToAndFromVector3) {
    // Both conversions are implicit: going up fills z with 0, going down drops it.
    Vector3 v = Vector2{1, 2};
    EXPECT_EQ(v, (Vector3{1, 2, 0}));
    Vector2 w = Vector3{4, 5, 6};
    EXPECT_EQ(w, (Vector2{4, 5}));
    // In 2D, counter-clockwise is positive.
    EXPECT_NEAR(Vector2::SignedAngle({1, 0}, {0, 1}), 90, 1e-4f);
    EXPECT_NEAR(Vector2::SignedAngle({1, 0}, {0, -1}), -90, 1e-4f);
}

TEST(Vector4, DotAndNormalize) {
    Vector4 a{1, 2, 3, 4};
    EXPECT_FLOAT_EQ(Vector4::Dot(a, {1, 1, 1, 1}), 10);
    EXPECT_NEAR(a.Normalized().Magnitude(), 1, 1e-6f);
    EXPECT_EQ(Vector4(Vector3{1, 2, 3}, 1).xyz(), (Vector3{1, 2, 3}));
}
