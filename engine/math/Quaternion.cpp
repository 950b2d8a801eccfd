/*
 * Builds, converts and blends rotations held as quaternions, with much of the trigonometry done in
 * double and narrowed to float at the end. LookRotation assembles three axes for FromBasis; when
 * up gives no usable right axis it falls back to FromToRotation, which in turn relies on AngleAxis
 * for opposite vectors. RotateTowards measures the gap with Angle and hands the fraction to
 * SlerpUnclamped. Normalize turns a near-zero quaternion into Identity, so the functions that
 * finish with it return a usable rotation. No state is kept between calls.
 */
#include "engine/math/Quaternion.h"

namespace engine {

namespace {

// The axes must be orthonormal. Each branch recovers one component from the diagonal and divides
// by four times that component, so the branches choose one that is well away from zero.
Quaternion FromBasis(const Vector3& right, const Vector3& up, const Vector3& fwd) {
    // Columns of the rotation matrix are right, up, forward.
    double m00 = right.x, m01 = up.x, m02 = fwd.x;
    double m10 = right.y, m11 = up.y, m12 = fwd.y;
    double m20 = right.z, m21 = up.z, m22 = fwd.z;
    double trace = m00 + m11 + m22;
    double qx, qy, qz, qw;
    // A positive trace means w is large enough to divide by: identity axes give trace 3, s = 4 and
    // w = 1. A half turn around Y has diagonal (-1, 1, -1) and trace -1, so it takes the m11
    // branch, where s = 4 and y = 1.
    if (trace > 0.0) {
        double s = std::sqrt(trace + 1.0) * 2.0;
        qw = 0.25 * s;
        qx = (m21 - m12) / s;
        qy = (m02 - m20) / s;
        qz = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
        qw = (m21 - m12) / s;
        qx = 0.25 * s;
        qy = (m01 + m10) / s;
        qz = (m02 + m20) / s;
    } else if (m11 > m22) {
        double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
        qw = (m02 - m20) / s;
        qx = (m01 + m10) / s;
        qy = 0.25 * s;
        qz = (m12 + m21) / s;
    } else {
        double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
        qw = (m10 - m01) / s;
        qx = (m02 + m20) / s;
        qy = (m12 + m21) / s;
        qz = 0.25 * s;
    }
    Quaternion q{static_cast<float>(qx), static_cast<float>(qy), static_cast<float>(qz),
                 static_cast<float>(qw)};
    return Quaternion::Normalize(q);
}

float WrapDegrees(double rad) {
    double deg = rad * (180.0 / 3.14159265358979323846);
    deg = std::fmod(deg, 360.0);
    // fmod keeps the sign of its input, so -90 becomes 270 here.
    if (deg < 0.0) deg += 360.0;
    float f = static_cast<float>(deg);
    // A tiny negative angle plus 360 can round up to exactly 360 as a float, which would break the
    // half-open [0, 360) range.
    if (f >= 360.0f) f = 0.0f;
    return f;
}

// Expects a unit vector. Crossing with Right fails when v lies along X, so Up takes over in that
// case.
Vector3 AnyPerpendicular(const Vector3& v) {
    Vector3 c = Vector3::Cross(Vector3::Right(), v);
    if (c.SqrMagnitude() < 1e-6f) c = Vector3::Cross(Vector3::Up(), v);
    return c.Normalized();
}

}  // namespace

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    // Dividing pi by 360 rather than 180 converts degrees to radians and halves the angle in one
    // step.
    double hx = xDeg * (3.14159265358979323846 / 360.0);
    double hy = yDeg * (3.14159265358979323846 / 360.0);
    double hz = zDeg * (3.14159265358979323846 / 360.0);
    double sx = std::sin(hx), cx = std::cos(hx);
    double sy = std::sin(hy), cy = std::cos(hy);
    double sz = std::sin(hz), cz = std::cos(hz);
    // qY * qX * qZ expanded.
    double qx = cy * sx * cz + sy * cx * sz;
    double qy = sy * cx * cz - cy * sx * sz;
    double qz = cy * cx * sz - sy * sx * cz;
    double qw = cy * cx * cz + sy * sx * sz;
    return {static_cast<float>(qx), static_cast<float>(qy), static_cast<float>(qz), static_cast<float>(qw)};
}

Vector3 Quaternion::EulerAngles() const {
    Quaternion q = Normalize(*this);
    double X = q.x, Y = q.y, Z = q.z, W = q.w;
    // Rotation matrix entries R = Ry * Rx * Rz.
    double r02 = 2.0 * (X * Z + W * Y);
    double r22 = 1.0 - 2.0 * (X * X + Y * Y);
    double r12 = 2.0 * (Y * Z - W * X);
    double r10 = 2.0 * (X * Y + W * Z);
    double r11 = 1.0 - 2.0 * (X * X + Z * Z);
    double r00 = 1.0 - 2.0 * (Y * Y + Z * Z);
    double r01 = 2.0 * (X * Y - W * Z);
    // The root is never negative, so pitch comes out within -90 to 90 and larger turns move into
    // the other axes: Euler(120, 0, 0) reads back as (60, 180, 180).
    double cosX = std::sqrt(r02 * r02 + r22 * r22);
    double ax = std::atan2(-r12, cosX);
    double ay, az;
    if (cosX > 1e-4) {
        ay = std::atan2(r02, r22);
        az = std::atan2(r10, r11);
    } else {
        // Pitch at +-90: yaw and roll share one axis; keep it all in yaw.
        az = 0.0;
        // With pitch at +90 only yaw minus roll survives in the matrix, at -90 only their sum.
        // Euler(90, 30, 10) therefore reads back as (90, 20, 0), which is the same rotation.
        ay = (-r12 > 0.0) ? std::atan2(r01, r00) : std::atan2(-r01, r00);
    }
    return {WrapDegrees(ax), WrapDegrees(ay), WrapDegrees(az)};
}

Quaternion Quaternion::AngleAxis(float angleDeg, const Vector3& axis) {
    Vector3 n = axis.Normalized();
    if (n.SqrMagnitude() == 0.0f) return Identity();
    double half = angleDeg * (3.14159265358979323846 / 360.0);
    float s = static_cast<float>(std::sin(half));
    return {n.x * s, n.y * s, n.z * s, static_cast<float>(std::cos(half))};
}

void Quaternion::ToAngleAxis(float& angleDeg, Vector3& axis) const {
    Quaternion q = Normalize(*this);
    // q and -q are the same rotation. Choosing w >= 0 keeps the angle within 180: 270 degrees
    // around Up reads back as 90 around Down.
    if (q.w < 0.0f) q = {-q.x, -q.y, -q.z, -q.w};
    double s = std::sqrt(static_cast<double>(q.x) * q.x + static_cast<double>(q.y) * q.y +
                         static_cast<double>(q.z) * q.z);
    angleDeg = static_cast<float>(2.0 * std::atan2(s, static_cast<double>(q.w)) * (180.0 / 3.14159265358979323846));
    // Without a turn there is no axis to recover, and dividing by s would blow up, so Right is
    // reported with angle 0.
    if (s < 1e-7) {
        axis = Vector3::Right();
        angleDeg = 0.0f;
        return;
    }
    axis = Vector3{static_cast<float>(q.x / s), static_cast<float>(q.y / s), static_cast<float>(q.z / s)};
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
    Vector3 f = forward.Normalized();
    if (f.SqrMagnitude() == 0.0f) return Identity();
    Vector3 r = Vector3::Cross(up, f);
    if (r.SqrMagnitude() < 1e-12f) return FromToRotation(Vector3::Forward(), f);
    r.Normalize();
    // Recomputing up from the other two axes lets callers pass an up that is not perpendicular to
    // forward, as FromBasis needs right angles.
    Vector3 u = Vector3::Cross(f, r);
    return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = from.Normalized(), b = to.Normalized();
    if (a.SqrMagnitude() == 0.0f || b.SqrMagnitude() == 0.0f) return Identity();
    float d = Vector3::Dot(a, b);
    if (d >= 1.0f - 1e-6f) return Identity();
    // For opposite vectors the cross product and 1 + d both vanish, leaving nothing to normalize.
    // A half turn around any perpendicular axis does the job.
    if (d <= -1.0f + 1e-6f) return AngleAxis(180.0f, AnyPerpendicular(a));
    Vector3 c = Vector3::Cross(a, b);
    // For unit vectors at angle t, the cross product has length sin t and w is 1 + cos t.
    // Normalizing gives sin(t/2) and cos(t/2), with no trigonometric calls.
    Quaternion q{c.x, c.y, c.z, 1.0f + d};
    return Normalize(q);
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    // The absolute value makes q and -q count as equal, and the cap keeps acos in its domain. Both
    // inputs should be unit length.
    float d = Mathf::Min(std::fabs(Dot(a, b)), 1.0f);
    // The cutoff matches operator==, so rotations less than about 0.16 degrees apart report
    // exactly 0.
    return d > 0.999999f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
    float m = std::sqrt(Dot(q, q));
    if (m < Mathf::Epsilon) return Identity();
    return {q.x / m, q.y / m, q.z / m, q.w / m};
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& bIn, float t) {
    Quaternion b = bIn;
    double cosHalf = Dot(a, b);
    if (cosHalf < 0.0) {  // take the short way round
        b = {-b.x, -b.y, -b.z, -b.w};
        cosHalf = -cosHalf;
    }
    double wa, wb;
    // Near-equal rotations (under about 3.6 degrees apart) make sin(half) too small to divide by,
    // so plain linear weights are used. This also keeps a dot product rounded above 1 away from
    // acos.
    if (cosHalf > 0.9995) {
        wa = 1.0 - t;
        wb = t;
    } else {
        double half = std::acos(cosHalf);
        double s = std::sin(half);
        wa = std::sin((1.0 - t) * half) / s;
        wb = std::sin(t * half) / s;
    }
    Quaternion r{static_cast<float>(wa * a.x + wb * b.x), static_cast<float>(wa * a.y + wb * b.y),
                 static_cast<float>(wa * a.z + wb * b.z), static_cast<float>(wa * a.w + wb * b.w)};
    return Normalize(r);
}

// Blends along the straight chord, which is cheaper than SlerpUnclamped but does not turn at
// constant speed. Flipping b when the dot product is negative picks the shorter arc.
Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& bIn, float t) {
    Quaternion b = Dot(a, bIn) < 0.0f ? Quaternion{-bIn.x, -bIn.y, -bIn.z, -bIn.w} : bIn;
    Quaternion r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    return Normalize(r);
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    // Returning here avoids dividing by zero below.
    if (angle == 0.0f) return to;
    // With 90 degrees to go and a limit of 30, t is 1/3. The cap at 1 prevents overshoot, while a
    // negative limit turns away from the target.
    return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

}  // namespace engine
