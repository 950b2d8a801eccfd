#pragma once

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {

// 4x4 matrix, column vectors (p' = M * p). mRC is row R, column C; storage
// is column-major so operator[](i) walks columns like the engine does.
struct Matrix4x4 {
    float m00 = 0, m10 = 0, m20 = 0, m30 = 0;
    float m01 = 0, m11 = 0, m21 = 0, m31 = 0;
    float m02 = 0, m12 = 0, m22 = 0, m32 = 0;
    float m03 = 0, m13 = 0, m23 = 0, m33 = 0;

    static Matrix4x4 Identity() {
        Matrix4x4 m;
        m.m00 = m.m11 = m.m22 = m.m33 = 1.0f;
        return m;
    }
    static Matrix4x4 Zero() { return Matrix4x4{}; }

    float* Data() { return &m00; }
    const float* Data() const { return &m00; }
    float& operator[](int index) { return Data()[index]; }
    float operator[](int index) const { return Data()[index]; }
    float& operator()(int row, int column) { return Data()[row + column * 4]; }
    float operator()(int row, int column) const { return Data()[row + column * 4]; }

    Vector4 GetColumn(int i) const { return {(*this)(0, i), (*this)(1, i), (*this)(2, i), (*this)(3, i)}; }
    Vector4 GetRow(int i) const { return {(*this)(i, 0), (*this)(i, 1), (*this)(i, 2), (*this)(i, 3)}; }
    void SetColumn(int i, const Vector4& v) {
        (*this)(0, i) = v.x; (*this)(1, i) = v.y; (*this)(2, i) = v.z; (*this)(3, i) = v.w;
    }
    void SetRow(int i, const Vector4& v) {
        (*this)(i, 0) = v.x; (*this)(i, 1) = v.y; (*this)(i, 2) = v.z; (*this)(i, 3) = v.w;
    }

    // Full transform with the divide by w.
    Vector3 MultiplyPoint(const Vector3& p) const;
    // Affine transform (ignores the bottom row).
    Vector3 MultiplyPoint3x4(const Vector3& p) const {
        return {m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
                m20 * p.x + m21 * p.y + m22 * p.z + m23};
    }
    Vector3 MultiplyVector(const Vector3& v) const {
        return {m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z,
                m20 * v.x + m21 * v.y + m22 * v.z};
    }

    Vector3 GetPosition() const { return {m03, m13, m23}; }
    // Rotation of the upper 3x3, scale removed.
    Quaternion GetRotation() const;
    // Column lengths; negative on x when the matrix mirrors.
    Vector3 GetLossyScale() const;
    float Determinant() const;
    bool IsIdentity() const;

    Matrix4x4 Inverse() const;
    Matrix4x4 Transpose() const;
    static Matrix4x4 Inverse(const Matrix4x4& m) { return m.Inverse(); }
    static Matrix4x4 Transpose(const Matrix4x4& m) { return m.Transpose(); }

    static Matrix4x4 Translate(const Vector3& v);
    static Matrix4x4 Rotate(const Quaternion& q);
    static Matrix4x4 Scale(const Vector3& v);
    // Translation * Rotation * Scale.
    static Matrix4x4 TRS(const Vector3& pos, const Quaternion& rot, const Vector3& scale);
    // View-space projection looking down -Z; near maps to z=-1, far to z=+1.
    static Matrix4x4 Perspective(float fovDeg, float aspect, float zNear, float zFar);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    // An object transform at `from` whose +Z points at `to`.
    static Matrix4x4 LookAt(const Vector3& from, const Vector3& to, const Vector3& up);
};

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
Vector4 operator*(const Matrix4x4& m, const Vector4& v);
bool operator==(const Matrix4x4& a, const Matrix4x4& b);
inline bool operator!=(const Matrix4x4& a, const Matrix4x4& b) { return !(a == b); }

}  // namespace engine
