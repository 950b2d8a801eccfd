/*
 * Checks the helpers that need no scene: angle folding, a map projection, points and distances in
 * space, and texts for times, numbers and paths. Most are pure functions, so tables of inputs and
 * expected results do the work. The projection is compared with a second formula for the same
 * quantity, which catches errors that copied numbers would hide. The last test repeats two of the
 * inputs through RobotCommonHelper.
 */
#include "foundation/RobotCommonTools.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::Vector3;
using T = RobotCommonTools;

namespace {

struct AngleCase {
    float in, out;
};
class AngleNormalCases : public testing::TestWithParam<AngleCase> {};
TEST_P(AngleNormalCases, FoldsOnce) { EXPECT_FLOAT_EQ(T::AngleNormal(GetParam().in), GetParam().out); }
// 190 - 360 = -170, -190 + 360 = 170 and 540 - 360 = 180. Both 180 and -180 stay as they are, so
// one direction has two possible results.
INSTANTIATE_TEST_SUITE_P(Angles, AngleNormalCases,
                         testing::Values(AngleCase{190, -170}, AngleCase{-190, 170}, AngleCase{540, 180},
                                         AngleCase{180, 180}, AngleCase{-180, -180}, AngleCase{45, 45}));

TEST(RobotCommonTools, AngleClampFoldsThenLimits) {
    EXPECT_FLOAT_EQ(T::AngleClamp(350, -30, 30), -10);
    // Folding comes first: 200 becomes -160 and is then limited to -30. Limiting the raw value
    // would give 30, the opposite side.
    EXPECT_FLOAT_EQ(T::AngleClamp(200, -30, 30), -30);
    EXPECT_FLOAT_EQ(T::AngleClamp(40, -30, 30), 30);
}

// Independent form of the same projection: ln(tan(pi/4 + phi/2)) = atanh(sin phi).
double NorthReference(double latDeg) {
    double phi = latDeg * M_PI / 180.0;
    double s = std::sin(phi);
    // The second term corrects for the flattened ellipsoid. Dividing by 100000 matches the unit of
    // MCT84Bl2xy. The formula has no finite value at the poles, so latitudes must stay inside -90
    // and 90.
    return (std::atanh(s) - T::kEccentricity * std::atanh(T::kEccentricity * s)) * T::kScale / 100000.0;
}

TEST(RobotCommonTools, ProjectionOfTheOriginAndOneDegreeEast) {
    // Starting at 1 makes an output that was never written fail the checks for zero.
    double xc = 1, yc = 1;
    T::MCT84Bl2xy(0, 0, xc, yc);
    EXPECT_NEAR(xc, 0.0, 1e-12);  // ln(tan(pi/4)) is a rounding step off zero
    EXPECT_DOUBLE_EQ(yc, 0.0);
    T::MCT84Bl2xy(1, 0, xc, yc);
    // Longitude comes in first but goes out as yc, while latitude drives xc. East is plain
    // proportion: degrees to radians, times kScale.
    EXPECT_NEAR(yc, T::kScale * M_PI / 180.0 / 100000.0, 1e-12);
    EXPECT_NEAR(yc, 0.9648628, 1e-7);
}

struct GpsCase {
    double lon, lat;
};
class ProjectionCases : public testing::TestWithParam<GpsCase> {};
TEST_P(ProjectionCases, MatchesTheClosedForm) {
    double xc = 0, yc = 0;
    T::MCT84Bl2xy(GetParam().lon, GetParam().lat, xc, yc);
    EXPECT_NEAR(xc, NorthReference(GetParam().lat), 1e-9);
    EXPECT_NEAR(yc, GetParam().lon * M_PI / 180.0 * T::kScale / 100000.0, 1e-9);
}
// The third point lies west and south, so both signs are covered.
INSTANTIATE_TEST_SUITE_P(Points, ProjectionCases,
                         testing::Values(GpsCase{116.397, 39.908}, GpsCase{113.264, 23.129}, GpsCase{-70.0, -33.4}));

TEST(RobotCommonTools, ProjectionConstantsAreConsistent) {
    EXPECT_DOUBLE_EQ(T::kHalfEccentricity, T::kEccentricity / 2);
    double e2 = T::kEccentricity * T::kEccentricity;
    // M_PI / 6 is 30 degrees and 0.25 is the square of its sine, so kScale is the radius of the
    // parallel at latitude 30 on the ellipsoid. A change to kEccentricity therefore requires new
    // values for kScale and kHalfEccentricity.
    EXPECT_NEAR(T::kScale, 6378137.0 * std::cos(M_PI / 6) / std::sqrt(1 - e2 * 0.25), 1e-6);
}

TEST(RobotCommonTools, CarOffsetTakesDegrees) {
    // cos(60 degrees) * 2 = 1; taken as radians, the result would be about -1.9.
    EXPECT_NEAR(T::GetCarPosOffset_X(60, 2), 1.0f, 1e-6f);
    EXPECT_NEAR(T::GetCarPosOffset_X(90, 2), 0.0f, 1e-6f);
}

TEST(RobotCommonTools, BetweenPoint) {
    Vector3 a{1, 2, 3}, b{3, 2, 3};
    // Equal points have no direction between them, and the point itself comes back exactly.
    EXPECT_EQ(T::GetBetweenPoint(a, a, 0.7f), a);
    Vector3 mid = T::GetBetweenPoint(a, b, 0.5f);
    EXPECT_FLOAT_EQ(mid.x, 2);
    Vector3 beyond = T::GetBetweenPoint(a, b, 2.0f);
    // The last argument is a fraction of the way and is not limited to 0..1: 1 + 2 * 2 = 5 beyond
    // b, and 1 - 2 = -1 before a.
    EXPECT_FLOAT_EQ(beyond.x, 5);
    Vector3 before = T::GetBetweenPoint(a, b, -1.0f);
    EXPECT_FLOAT_EQ(before.x, -1);
}

TEST(RobotCommonTools, SignedPlaneDistance) {
    // The normal has length 2 and must be normalised: 5 - 1 = 4, where the raw dot product would
    // give 8. Points behind the plane come out negative.
    EXPECT_FLOAT_EQ(T::GetDistanceToPoint({0, 5, 0}, {0, 2, 0}, {7, 1, 3}), 4);
    EXPECT_FLOAT_EQ(T::GetDistanceToPoint({0, -5, 0}, {0, 2, 0}, {7, 1, 3}), -6);
}

TEST(RobotCommonTools, ForwardAxisIsTheThirdColumn) {
    // The translation (1,2,3) is there to show that it does not leak into the axis; the turn takes
    // +z to +x.
    auto m = engine::Matrix4x4::TRS({1, 2, 3}, engine::Quaternion::Euler({0, 90, 0}), {1, 1, 1});
    Vector3 f = T::GetForward(m);
    EXPECT_NEAR(f.x, 1, 1e-6);
    EXPECT_NEAR(f.y, 0, 1e-6);
    EXPECT_NEAR(f.z, 0, 1e-6);
}

struct TimeCase {
    int seconds;
    const char* text;
};
class TimeTexts : public testing::TestWithParam<TimeCase> {};
TEST_P(TimeTexts, Formats) { EXPECT_EQ(T::ConvertIntToTimeStr(GetParam().seconds), GetParam().text); }
// Minutes are not carried into hours, so 3600 gives "60:00". 599 and 600 sit on either side of the
// change to two-digit minutes.
INSTANTIATE_TEST_SUITE_P(Seconds, TimeTexts,
                         testing::Values(TimeCase{0, "00:00"}, TimeCase{9, "00:09"}, TimeCase{10, "00:10"},
                                         TimeCase{65, "01:05"}, TimeCase{599, "09:59"}, TimeCase{600, "10:00"},
                                         TimeCase{3600, "60:00"}));

struct FloatCase {
    float value;
    const char* text;
};
class FloatTexts : public testing::TestWithParam<FloatCase> {};
TEST_P(FloatTexts, Shortest) { EXPECT_EQ(T::FloatText(GetParam().value), GetParam().text); }
// The text is the shortest that still identifies the float, so 0.1f is not spelled out with its
// rounding error. 0.0001 stays plain while 1e-5 switches to an exponent of at least two digits.
INSTANTIATE_TEST_SUITE_P(Values, FloatTexts,
                         testing::Values(FloatCase{1.5f, "1.5"}, FloatCase{0.1f, "0.1"}, FloatCase{-2.0f, "-2"},
                                         FloatCase{1e-5f, "1E-05"}, FloatCase{0.0001f, "0.0001"},
                                         FloatCase{1000000.0f, "1000000"}, FloatCase{89.7f, "89.7"},
                                         FloatCase{3.4028235e38f, "3.4028235E+38"}, FloatCase{0.0f, "0"}));

TEST(RobotCommonTools, VectorAndUnitTexts) {
    EXPECT_EQ(T::ConvertVector3ToStr({1.5f, 0.1f, -3}), "X=1.5 Y=0.1 Z=-3");
    EXPECT_FLOAT_EQ(T::ConvertSpeedKMHToMs(36), 10);
    EXPECT_EQ(T::ConvertSpeedKMHToMs(0), 0);
    EXPECT_EQ(T::CombinePath("a", "b"), "a/b");
    // The prefix ends in two slashes; the third belongs to the absolute path.
    EXPECT_EQ(T::ToWWWPath("/x/y"), "file:///x/y");
}

}  // namespace

#include "foundation/RobotCommonHelper.h"

namespace {
TEST(RobotCommonHelperGathered, ReachesTheCommonHelpers) {
    // Same inputs as in the tables above, so a helper that drifts from RobotCommonTools shows up
    // here.
    EXPECT_FLOAT_EQ(RobotCommonHelper::AngleNormal(190), -170);
    EXPECT_EQ(RobotCommonHelper::ConvertIntToTimeStr(65), "01:05");
}
}  // namespace
