/*
 * Turns pushes on a body into motion in two stages. The Add calls only fill accumulators: force
 * and torque, still to be divided by mass or inertia, and two impulse sums already held as
 * velocity changes. Integrate folds them into the velocities and empties them, and Advance moves
 * the transform by those velocities. The pose lives in the transform alone, so moving the
 * transform moves the body.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

namespace engine {

// Motion and pending pushes are cleared only on the change to kinematic, so a repeated call keeps
// a velocity set since then.
void Rigidbody::SetKinematic(bool kinematic) {
    if (kinematic && !isKinematic_) {
        velocity = angularVelocity = Vector3::Zero();
        force_ = torque_ = impulse_ = angularImpulse_ = Vector3::Zero();
    }
    isKinematic_ = kinematic;
}

Vector3 Rigidbody::Position() const { return GetTransform()->Position(); }
Quaternion Rigidbody::Rotation() const { return GetTransform()->Rotation(); }
Vector3 Rigidbody::WorldCenterOfMass() const { return GetTransform()->TransformPoint(centerOfMass); }
void Rigidbody::MovePosition(const Vector3& position) { GetTransform()->SetPosition(position); }
void Rigidbody::MoveRotation(const Quaternion& rotation) { GetTransform()->SetRotation(rotation); }

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    sleeping_ = false;
    // The floor keeps the Impulse division finite at zero mass. With mass 2, an Impulse of 10
    // becomes a velocity change of 5 here, while an Acceleration of 3 is stored as force 6, which
    // Integrate divides back to 3.
    float m = std::max(mass, 1e-7f);
    switch (mode) {
        case ForceMode::Force: force_ += force; break;
        case ForceMode::Acceleration: force_ += force * m; break;
        case ForceMode::Impulse: impulse_ += force / m; break;
        case ForceMode::VelocityChange: impulse_ += force; break;
    }
}

void Rigidbody::AddRelativeForce(const Vector3& force, ForceMode mode) {
    AddForce(GetTransform()->TransformDirection(force), mode);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    sleeping_ = false;
    switch (mode) {
        case ForceMode::Force: torque_ += torque; break;
        case ForceMode::Acceleration: torque_ += Vector3::Scale(torque, InertiaTensor()); break;
        case ForceMode::Impulse: angularImpulse_ += ApplyInverseInertia(torque); break;
        case ForceMode::VelocityChange: angularImpulse_ += torque; break;
    }
}

void Rigidbody::AddRelativeTorque(const Vector3& torque, ForceMode mode) {
    AddTorque(GetTransform()->TransformDirection(torque), mode);
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode) {
    AddForce(force, mode);
    AddTorque(Vector3::Cross(position - WorldCenterOfMass(), force), mode);
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
    return velocity + Vector3::Cross(angularVelocity, worldPoint - WorldCenterOfMass());
}

// Worked out on each call, so a new mass counts at once. A tensor given by SetInertiaTensor is
// returned as it is and needs nonzero components, because ApplyInverseInertia divides by them.
Vector3 Rigidbody::InertiaTensor() const {
    if (inertiaSet_) return inertia_;
    // A solid box around the body's colliders, in the body's frame.
    Bounds box;
    bool any = false;
    const Transform* t = GetTransform();
    for (auto* c : Owner()->GetComponentsInChildren<Collider>()) {
        if (c->AttachedRigidbody() != this) continue;
        const physics::Shape& s = c->CachedShape();
        if (s.kind == physics::ShapeKind::None) continue;
        Vector3 mn = s.bounds.min(), mx = s.bounds.max();
        for (int i = 0; i < 8; ++i) {
            Vector3 corner{(i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z};
            // Undoes position and rotation but not scale, so the box is measured in world lengths
            // along the body's axes.
            Vector3 local = Quaternion::Inverse(t->Rotation()) * (corner - t->Position());
            if (!any) {
                box = Bounds(local, Vector3::Zero());
                any = true;
            } else {
                box.Encapsulate(local);
            }
        }
    }
    Vector3 s = any ? box.size() : Vector3::One();
    // Mass 12 and box size (2, 1, 1) give k = 1 and inertia (2, 5, 5). With no collider shape a
    // unit cube is used.
    float k = mass / 12.0f;
    Vector3 inertia{k * (s.y * s.y + s.z * s.z), k * (s.x * s.x + s.z * s.z), k * (s.x * s.x + s.y * s.y)};
    return Vector3::Max(inertia, Vector3::One() * 1e-4f);
}

// The tensor is diagonal only in the body's frame, so the vector is turned into that frame,
// divided per axis and turned back.
Vector3 Rigidbody::ApplyInverseInertia(const Vector3& v) const {
    Quaternion q = GetTransform()->Rotation();
    Vector3 local = Quaternion::Inverse(q) * v;
    Vector3 inertia = InertiaTensor();
    local = {local.x / inertia.x, local.y / inertia.y, local.z / inertia.z};
    return q * local;
}

void Rigidbody::Integrate(float dt) {
    if (isKinematic_) {
        force_ = torque_ = impulse_ = angularImpulse_ = Vector3::Zero();
        return;
    }
    float m = std::max(mass, 1e-7f);
    Vector3 accel = force_ / m;
    if (useGravity) accel += Physics::gravity;
    velocity += impulse_ + accel * dt;
    // Dividing by 1 + drag * dt keeps the factor above zero, so heavy drag cannot reverse the
    // motion.
    velocity *= 1.0f / (1.0f + std::max(0.0f, drag) * dt);
    if (torque_.SqrMagnitude() > 0) angularVelocity += ApplyInverseInertia(torque_) * dt;
    angularVelocity += angularImpulse_;
    angularVelocity *= 1.0f / (1.0f + std::max(0.0f, angularDrag) * dt);
    angularVelocity = Vector3::ClampMagnitude(angularVelocity, maxAngularVelocity);
    // Locks follow every other change to the velocities, so no push, gravity or spin clamp can
    // undo them.
    if (constraints & RigidbodyConstraints::FreezePositionX) velocity.x = 0;
    if (constraints & RigidbodyConstraints::FreezePositionY) velocity.y = 0;
    if (constraints & RigidbodyConstraints::FreezePositionZ) velocity.z = 0;
    if (constraints & RigidbodyConstraints::FreezeRotationX) angularVelocity.x = 0;
    if (constraints & RigidbodyConstraints::FreezeRotationY) angularVelocity.y = 0;
    if (constraints & RigidbodyConstraints::FreezeRotationZ) angularVelocity.z = 0;
    force_ = torque_ = impulse_ = angularImpulse_ = Vector3::Zero();
}

void Rigidbody::Advance(float dt) {
    if (isKinematic_) return;
    Transform* t = GetTransform();
    Vector3 p = t->Position() + velocity * dt;
    Quaternion q = t->Rotation();
    float w = angularVelocity.Magnitude();
    // Angular velocity is in world axes, so the turn multiplies from the left. The threshold
    // avoids dividing by a zero length, and normalising stops rounding errors from building up
    // over many steps.
    if (w > 1e-9f) q = (Quaternion::AngleAxis(w * dt * Mathf::Rad2Deg, angularVelocity / w) * q).Normalized();
    t->SetPositionAndRotation(p, q);
}

void Rigidbody::OnEnable() { Physics::Register(this); }
void Rigidbody::OnDisable() { Physics::Unregister(this); }
void Rigidbody::OnDestroy() { Physics::Unregister(this); }

}  // namespace engine
