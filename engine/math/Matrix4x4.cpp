/*
 * Builds, combines, inverts and takes apart 4x4 transforms for column vectors. TRS starts from
 * Rotate and folds in scale and position, and LookAt builds on TRS; GetRotation and GetLossyScale
 * read those parts back from the columns. Determinant and Inverse share one set of 2x2 minors kept
 * in double, which limits cancellation error before the results return to float. The builders that
 * start from a default matrix rely on its elements being zero and set only the others.
 */
#include "engine/math/Matrix4x4.h"

#include <cmath>

namespace engine {

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
    Vector3 r = MultiplyPoint3x4(p);
    float w = m30 * p.x + m31 * p.y + m32 * p.z + m33;
    // A point with w = 0 has no finite projection, so the undivided result is returned. Affine
    // matrices have w = 1 and pass through unchanged.
    if (w == 0.0f) return r;
    return r / w;
}

// The x column isn't used, so a mirrored matrix still yields a proper rotation; GetLossyScale
// reports the mirror instead.
Quaternion Matrix4x4::GetRotation() const {
    Vector3 fwd{m02, m12, m22};
    Vector3 up{m01, m11, m21};
    return Quaternion::LookRotation(fwd, up);
}

Vector3 Matrix4x4::GetLossyScale() const {
    Vector3 s{Vector3{m00, m10, m20}.Magnitude(), Vector3{m01, m11, m21}.Magnitude(),
              Vector3{m02, m12, m22}.Magnitude()};
    float det3 = m00 * (m11 * m22 - m21 * m12) - m01 * (m10 * m22 - m20 * m12) + m02 * (m10 * m21 - m20 * m11);
    // Lengths lose their sign, and the determinant only tells whether an odd number of axes is
    // flipped. Scale (1, -2, 1) therefore reads back as (-1, 2, 1), and two flipped axes read back
    // as positive.
    if (det3 < 0.0f) s.x = -s.x;
    return s;
}

namespace {

// The 2x2 minors of the top and bottom row pairs; determinant and inverse both use them.
struct Minors {
    double s0, s1, s2, s3, s4, s5, c0, c1, c2, c3, c4, c5;
    // Laplace expansion over row pairs: each s minor is multiplied by the c minor of the two
    // columns it leaves out, such as s0 (columns 0, 1) with c5 (columns 2, 3).
    double Determinant() const { return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0; }
};

Minors MinorsOf(const Matrix4x4& a) {
    Minors m;
    // Casting the first factor makes the whole product double; casting the result would come too
    // late.
    m.s0 = double(a(0, 0)) * a(1, 1) - double(a(1, 0)) * a(0, 1);
    m.s1 = double(a(0, 0)) * a(1, 2) - double(a(1, 0)) * a(0, 2);
    m.s2 = double(a(0, 0)) * a(1, 3) - double(a(1, 0)) * a(0, 3);
    m.s3 = double(a(0, 1)) * a(1, 2) - double(a(1, 1)) * a(0, 2);
    m.s4 = double(a(0, 1)) * a(1, 3) - double(a(1, 1)) * a(0, 3);
    m.s5 = double(a(0, 2)) * a(1, 3) - double(a(1, 2)) * a(0, 3);
    m.c5 = double(a(2, 2)) * a(3, 3) - double(a(3, 2)) * a(2, 3);
    m.c4 = double(a(2, 1)) * a(3, 3) - double(a(3, 1)) * a(2, 3);
    m.c3 = double(a(2, 1)) * a(3, 2) - double(a(3, 1)) * a(2, 2);
    m.c2 = double(a(2, 0)) * a(3, 3) - double(a(3, 0)) * a(2, 3);
    m.c1 = double(a(2, 0)) * a(3, 2) - double(a(3, 0)) * a(2, 2);
    m.c0 = double(a(2, 0)) * a(3, 1) - double(a(3, 0)) * a(2, 1);
    return m;
}

}  // namespace

float Matrix4x4::Determinant() const { return static_cast<float>(MinorsOf(*this).Determinant()); }

// Exact, so a product such as M * M.Inverse() may fail through rounding alone.
bool Matrix4x4::IsIdentity() const {
    Matrix4x4 id = Identity();
    for (int i = 0; i < 16; ++i)
        if ((*this)[i] != id[i]) return false;
    return true;
}

Matrix4x4 Matrix4x4::Inverse() const {
    const Matrix4x4& a = *this;
    const Minors m = MinorsOf(a);
    // Bindings follow the declaration order of Minors, so reordering its members would silently
    // swap values here.
    const auto [s0, s1, s2, s3, s4, s5, c0, c1, c2, c3, c4, c5] = m;
    double det = m.Determinant();
    // Only an exact zero or a non-finite determinant is refused; nearly singular matrices are
    // still inverted and may give huge elements.
    if (det == 0.0 || !std::isfinite(det)) return Zero();  // singular: the engine hands back zero
    double inv = 1.0 / det;
    Matrix4x4 r;
    // Each element is a signed cofactor, already transposed, over the determinant. For Scale(2, 4,
    // 5), c5 = 5 and det = 40, so this one is 4 * 5 / 40 = 0.5.
    r(0, 0) = float((a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3) * inv);
    r(0, 1) = float((-a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3) * inv);
    r(0, 2) = float((a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3) * inv);
    r(0, 3) = float((-a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3) * inv);
    r(1, 0) = float((-a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1) * inv);
    r(1, 1) = float((a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1) * inv);
    r(1, 2) = float((-a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1) * inv);
    r(1, 3) = float((a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1) * inv);
    r(2, 0) = float((a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0) * inv);
    r(2, 1) = float((-a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0) * inv);
    r(2, 2) = float((a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0) * inv);
    r(2, 3) = float((-a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0) * inv);
    r(3, 0) = float((-a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0) * inv);
    r(3, 1) = float((a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0) * inv);
    r(3, 2) = float((-a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0) * inv);
    r(3, 3) = float((a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0) * inv);
    return r;
}

Matrix4x4 Matrix4x4::Transpose() const {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) r(row, col) = (*this)(col, row);
    return r;
}

Matrix4x4 Matrix4x4::Translate(const Vector3& v) {
    Matrix4x4 m = Identity();
    m.m03 = v.x;
    m.m13 = v.y;
    m.m23 = v.z;
    return m;
}

Matrix4x4 Matrix4x4::Rotate(const Quaternion& qIn) {
    // The formula below holds for unit quaternions only; another length would add scale or skew.
    Quaternion q = qIn.Normalized();
    float x2 = q.x * 2, y2 = q.y * 2, z2 = q.z * 2;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    Matrix4x4 m;
    // A 90 degree turn about z has q.z = q.w = 0.7071, so zz = wz = 1 and the first column is (0,
    // 1, 0): +X goes to +Y.
    m.m00 = 1 - (yy + zz); m.m01 = xy - wz;       m.m02 = xz + wy;
    m.m10 = xy + wz;       m.m11 = 1 - (xx + zz); m.m12 = yz - wx;
    m.m20 = xz - wy;       m.m21 = yz + wx;       m.m22 = 1 - (xx + yy);
    m.m33 = 1;
    return m;
}

Matrix4x4 Matrix4x4::Scale(const Vector3& v) {
    Matrix4x4 m;
    m.m00 = v.x;
    m.m11 = v.y;
    m.m22 = v.z;
    m.m33 = 1;
    return m;
}

Matrix4x4 Matrix4x4::TRS(const Vector3& pos, const Quaternion& rot, const Vector3& scale) {
    Matrix4x4 m = Rotate(rot);
    // Scaling the columns equals Rotate * Scale without a full product. Position is written
    // afterwards and so stays unscaled: scale 2 and position 5 take x = 1 to 7.
    m.m00 *= scale.x; m.m10 *= scale.x; m.m20 *= scale.x;
    m.m01 *= scale.y; m.m11 *= scale.y; m.m21 *= scale.y;
    m.m02 *= scale.z; m.m12 *= scale.z; m.m22 *= scale.z;
    m.m03 = pos.x;
    m.m13 = pos.y;
    m.m23 = pos.z;
    return m;
}

Matrix4x4 Matrix4x4::Perspective(float fovDeg, float aspect, float zNear, float zFar) {
    // The angle is the vertical one, since aspect only divides m00; 90 degrees gives cot = 1.
    // Aspect must be non-zero and zNear must differ from zFar.
    float cot = 1.0f / std::tan(fovDeg * Mathf::Deg2Rad * 0.5f);
    float depth = zNear - zFar;
    Matrix4x4 m;
    m.m00 = cot / aspect;
    m.m11 = cot;
    m.m22 = (zFar + zNear) / depth;
    m.m23 = 2.0f * zFar * zNear / depth;
    // Makes w = -z, which gives the perspective divide. With near 1 and far 3, m22 = -2 and m23 =
    // -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
    m.m32 = -1.0f;
    return m;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4x4 m = Identity();
    // Each axis is scaled to a width of 2 and then centred: left 0 and right 4 give m00 = 0.5 and
    // m03 = -1, so x = 4 lands on 1. Opposite planes must differ.
    m.m00 = 2.0f / (right - left);
    m.m11 = 2.0f / (top - bottom);
    m.m22 = -2.0f / (zFar - zNear);
    m.m03 = -(right + left) / (right - left);
    m.m13 = -(top + bottom) / (top - bottom);
    m.m23 = -(zFar + zNear) / (zFar - zNear);
    return m;
}

Matrix4x4 Matrix4x4::LookAt(const Vector3& from, const Vector3& to, const Vector3& up) {
    // This maps local to world space and isn't a view matrix. Its inverse puts `to` on +Z, while
    // Perspective looks down -Z, so a view also needs z negated.
    return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::One());
}

// Applied to a vector, the product runs b first and then a, so a parent transform goes on the
// left.
Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a(row, k) * b(k, col);
            r(row, col) = s;
        }
    return r;
}

// Keeps w as computed; dividing by it is left to the caller, unlike in MultiplyPoint.
Vector4 operator*(const Matrix4x4& m, const Vector4& v) {
    return {m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03 * v.w,
            m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13 * v.w,
            m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23 * v.w,
            m.m30 * v.x + m.m31 * v.y + m.m32 * v.z + m.m33 * v.w};
}

// Exact element comparison without the tolerance Color has; a matrix holding NaN isn't equal even
// to itself.
bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
    for (int i = 0; i < 16; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace engine
