/*
 * Builds matrices through Matrix4x4's factories and compares them with the same result reached
 * another way: by quaternion and vector arithmetic, or by hand. TrsRoundTrip sends each row of its
 * table through one body that inverts, applies and takes apart the same matrix. The later tests
 * pin conventions with known points: order of products, storage order, view direction and depth
 * range. The two helpers return an AssertionResult, so a failed EXPECT_TRUE prints the numbers
 * that differ.
 */
#include <gtest/gtest.h>

#include "engine/math/Matrix4x4.h"

using engine::Matrix4x4;
using engine::Quaternion;
using engine::Vector3;
using engine::Vector4;

namespace {
::testing::AssertionResult Near(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
    if (Vector3::Distance(a, b) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}
::testing::AssertionResult NearIdentity(const Matrix4x4& m, float tol = 1e-4f) {
    Matrix4x4 id = Matrix4x4::Identity();
    for (int i = 0; i < 16; ++i)
        if (std::fabs(m[i] - id[i]) > tol) return ::testing::AssertionFailure() << "element " << i << " = " << m[i];
    return ::testing::AssertionSuccess();
}
}  // namespace

struct TrsCase { Vector3 pos; Vector3 euler; Vector3 scale; };
class TrsRoundTrip : public ::testing::TestWithParam<TrsCase> {};

TEST_P(TrsRoundTrip, InverseAndDecomposition) {
    const auto& c = GetParam();
    Quaternion rot = Quaternion::Euler(c.euler);
    Matrix4x4 m = Matrix4x4::TRS(c.pos, rot, c.scale);
    // Multiplied from both sides, so an inverse that works on one side alone fails.
    EXPECT_TRUE(NearIdentity(m * m.Inverse()));
    EXPECT_TRUE(NearIdentity(m.Inverse() * m));
    Vector3 p{0.5f, -2, 3};
    // Order is scale, rotate, then move. For the second table row, p turns to (3, -2, -0.5) and
    // lands on (4, 0, 2.5).
    EXPECT_TRUE(Near(m.MultiplyPoint3x4(p), c.pos + rot * Vector3::Scale(c.scale, p)));
    EXPECT_TRUE(Near(m.MultiplyPoint(p), m.MultiplyPoint3x4(p)));
    EXPECT_TRUE(Near(m.Inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p));
    // A vector is a direction, so the position must drop out of the result.
    EXPECT_TRUE(Near(m.MultiplyVector(p), rot * Vector3::Scale(c.scale, p)));
    EXPECT_TRUE(Near(m.GetPosition(), c.pos));
    EXPECT_TRUE(Near(m.GetLossyScale(), c.scale));
    EXPECT_LT(Quaternion::Angle(m.GetRotation(), rot), 0.01f);
    // Rotation leaves volume alone, so the determinant is the product of the scales: 2 * 3 * 4 =
    // 24 in the third row.
    EXPECT_NEAR(m.Determinant(), c.scale.x * c.scale.y * c.scale.z, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Transforms, TrsRoundTrip,
                         ::testing::Values(TrsCase{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
                                           TrsCase{{1, 2, 3}, {0, 90, 0}, {1, 1, 1}},
                                           TrsCase{{-5, 0.5f, 10}, {30, 45, 60}, {2, 3, 4}},
                                           TrsCase{{0, 0, 0}, {90, 0, 0}, {0.5f, 0.5f, 0.5f}},
                                           TrsCase{{100, -100, 7}, {-20, 200, 10}, {1, 2, 1}}));

TEST(Matrix4x4, ProductComposesLikeTransforms) {
    Matrix4x4 parent = Matrix4x4::TRS({10, 0, 0}, Quaternion::Euler(0, 90, 0), {2, 2, 2});
    Matrix4x4 child = Matrix4x4::TRS({0, 0, 1}, Quaternion::Identity(), {1, 1, 1});
    // Child's origin: parent scales (0,0,1) to (0,0,2), turns it right to (2,0,0), moves by 10.
    EXPECT_TRUE(Near((parent * child).GetPosition(), {12, 0, 0}));
    Vector4 v = parent * Vector4(Vector3{0, 0, 1}, 1);
    EXPECT_TRUE(Near(v.xyz(), {12, 0, 0}));
    EXPECT_FLOAT_EQ(v.w, 1);
}

TEST(Matrix4x4, TransposeColumnsAndRows) {
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Identity(), Vector3::One());
    EXPECT_EQ(m.GetColumn(3), (Vector4{1, 2, 3, 1}));
    EXPECT_EQ(m.Transpose().GetRow(3), (Vector4{1, 2, 3, 1}));
    EXPECT_FLOAT_EQ(m[12], 1);  // column-major storage
    EXPECT_FLOAT_EQ(m(0, 3), 1);
    // The third value goes to row 1, column 2, hence m12.
    m.SetRow(1, {9, 8, 7, 6});
    EXPECT_FLOAT_EQ(m.m12, 7);
}

TEST(Matrix4x4, SingularInverseIsZero) {
    // Flattening y makes the determinant 0, so no inverse exists and the zero matrix stands for
    // that.
    Matrix4x4 flat = Matrix4x4::Scale({1, 0, 1});
    EXPECT_EQ(flat.Inverse(), Matrix4x4::Zero());
}

TEST(Matrix4x4, PerspectiveProjectsKnownPoints) {
    Matrix4x4 p = Matrix4x4::Perspective(90, 2.0f, 1.0f, 100.0f);
    // View space looks down -Z; near plane maps to -1, far to +1.
    EXPECT_TRUE(Near(p.MultiplyPoint({0, 0, -1}), {0, 0, -1}));
    EXPECT_TRUE(Near(p.MultiplyPoint({0, 0, -100}), {0, 0, 1}, 1e-3f));
    // At distance 10 with a 90 degree vertical view, y=10 is the top edge; x=20 the right edge.
    Vector3 corner = p.MultiplyPoint({20, 10, -10});
    EXPECT_NEAR(corner.x, 1, 1e-5f);
    EXPECT_NEAR(corner.y, 1, 1e-5f);
    // The half extents at distance 10 are 20 by 10, so 5 / 20 = 0.25 and -2.5 / 10 = -0.25.
    Vector3 mid = p.MultiplyPoint({5, -2.5f, -10});
    EXPECT_NEAR(mid.x, 0.25f, 1e-5f);
    EXPECT_NEAR(mid.y, -0.25f, 1e-5f);
}

TEST(Matrix4x4, OrthoMapsBoxToCube) {
    Matrix4x4 o = Matrix4x4::Ortho(-4, 4, -3, 3, 0.1f, 10);
    EXPECT_TRUE(Near(o.MultiplyPoint({4, 3, -10}), {1, 1, 1}));
    EXPECT_TRUE(Near(o.MultiplyPoint({-4, -3, -0.1f}), {-1, -1, -1}));
}

TEST(Matrix4x4, LookAtFacesTheTarget) {
    // The result turns local forward toward the target, as an object's own matrix does; a view
    // matrix would turn the other way.
    Matrix4x4 m = Matrix4x4::LookAt({0, 0, 0}, {5, 0, 0}, Vector3::Up());
    EXPECT_TRUE(Near(m.MultiplyVector(Vector3::Forward()), Vector3::Right()));
}
