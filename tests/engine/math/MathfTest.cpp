/*
 * Pins down the edge behaviour of the static Mathf helpers: ties in rounding, values outside a
 * range, angles that wrap, and empty intervals. The calls stand alone except for SmoothDamp, which
 * keeps its velocity in a variable owned by the caller.
 */
#include <gtest/gtest.h>

#include "engine/math/Mathf.h"

using engine::Mathf;

struct RoundCase { float in; int out; };
class RoundToInt : public ::testing::TestWithParam<RoundCase> {};
TEST_P(RoundToInt, HalvesGoToEven) {
    EXPECT_EQ(Mathf::RoundToInt(GetParam().in), GetParam().out);
    // For -0.5 a result of minus zero also passes, since it compares equal to 0.
    EXPECT_EQ(Mathf::Round(GetParam().in), float(GetParam().out));
}
INSTANTIATE_TEST_SUITE_P(Values, RoundToInt,
                         ::testing::Values(RoundCase{0.5f, 0}, RoundCase{1.5f, 2}, RoundCase{2.5f, 2},
                                           RoundCase{3.5f, 4}, RoundCase{-0.5f, 0}, RoundCase{-1.5f, -2},
                                           RoundCase{-2.5f, -2}, RoundCase{2.4f, 2}, RoundCase{2.6f, 3},
                                           RoundCase{-2.6f, -3}, RoundCase{10.0f, 10}));

TEST(Mathf, FloorAndCeil) {
    // Floor goes towards minus infinity; a plain cast to int would give -1 here.
    EXPECT_EQ(Mathf::FloorToInt(-1.5f), -2);
    EXPECT_EQ(Mathf::CeilToInt(-1.5f), -1);
    EXPECT_EQ(Mathf::FloorToInt(1.9f), 1);
    EXPECT_EQ(Mathf::CeilToInt(1.1f), 2);
}

TEST(Mathf, ClampsAndLerps) {
    EXPECT_EQ(Mathf::Clamp(5.f, 0.f, 3.f), 3.f);
    EXPECT_EQ(Mathf::Clamp(-1, 0, 3), 0);
    EXPECT_EQ(Mathf::Clamp01(1.5f), 1.f);
    EXPECT_FLOAT_EQ(Mathf::Lerp(2, 4, 0.5f), 3);
    EXPECT_FLOAT_EQ(Mathf::Lerp(2, 4, 5), 4);
    EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(2, 4, 2), 6);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2, 4, 3), 0.5f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2, 4, 9), 1);
    // Equal ends give 0 instead of a division by zero.
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2, 2, 9), 0);
}

TEST(Mathf, Angles) {
    struct Case { float a, b, delta; };
    // The delta is the shortest signed turn: 190 becomes 190 - 360 = -170, a half turn stays +180,
    // and whole turns such as 720 drop out.
    const Case cases[] = {{10, 350, -20}, {350, 10, 20}, {0, 180, 180}, {0, 190, -170}, {720, 45, 45}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(Mathf::DeltaAngle(c.a, c.b), c.delta) << c.a << "->" << c.b;
    // The result is not wrapped: 350 + 20 * 0.5 = 360, not 0.
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(350, 10, 0.5f), 360);
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350, 10, 5), 355);
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350, 10, 50), 10);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 10, 3), 3);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, -10, 30), -10);
}

TEST(Mathf, RepeatAndPingPong) {
    EXPECT_FLOAT_EQ(Mathf::Repeat(7, 3), 1);
    // Negative input wraps upwards into the range: -1 + 3 = 2.
    EXPECT_FLOAT_EQ(Mathf::Repeat(-1, 3), 2);
    EXPECT_FLOAT_EQ(Mathf::PingPong(4, 3), 2);
    // A full there-and-back trip is 6 long, so 7 acts like 1.
    EXPECT_FLOAT_EQ(Mathf::PingPong(7, 3), 1);
    EXPECT_FLOAT_EQ(Mathf::PingPong(1, 3), 1);
}

TEST(Mathf, SmoothStepSignApproximately) {
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5);
    // t * t * (3 - 2t) = 0.0625 * 2.5 = 0.15625, times 10.
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 0.25f), 1.5625f);
    EXPECT_EQ(Mathf::Sign(0), 1);
    EXPECT_EQ(Mathf::Sign(-0.1f), -1);
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
}

TEST(Mathf, SmoothDampReachesTarget) {
    float v = 0, pos = 0;
    // The same v must be passed on every step. 200 steps cover about 6.7 s, many times the 0.2 s
    // smoothing time.
    for (int i = 0; i < 200; ++i) pos = Mathf::SmoothDamp(pos, 5, v, 0.2f, 1.0f / 30);
    EXPECT_NEAR(pos, 5, 1e-3f);
    // A speed cap limits how far one step goes.
    v = 0;
    // The last two arguments are the time step and the speed cap.
    float capped = Mathf::SmoothDamp(0, 100, v, 0.1f, 1.0f, 0.1f);
    EXPECT_LT(capped, 0.2f);
}
