#pragma once
// A body the physics step moves: forces, gravity, drag and contacts change
// its velocity, and the step writes the result to its object's transform.
// A kinematic body is moved only by its transform (or MovePosition) and
// pushes dynamic bodies without being pushed back.
#include "engine/core/Component.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// World-axis locks.
struct RigidbodyConstraints {
    static constexpr int None = 0;
    static constexpr int FreezePositionX = 2;
    static constexpr int FreezePositionY = 4;
    static constexpr int FreezePositionZ = 8;
    static constexpr int FreezeRotationX = 16;
    static constexpr int FreezeRotationY = 32;
    static constexpr int FreezeRotationZ = 64;
    static constexpr int FreezePosition = 14;
    static constexpr int FreezeRotation = 112;
    static constexpr int FreezeAll = 126;
};

class Rigidbody : public Component {
public:
    float mass = 1.0f;
    float drag = 0.0f;           // per second; 1/(1 + drag*dt) each step
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool detectCollisions = true;
    float maxAngularVelocity = 7.0f;  // rad/s
    int constraints = RigidbodyConstraints::None;
    Vector3 velocity;         // world, m/s
    Vector3 angularVelocity;  // world, rad/s
    Vector3 centerOfMass;     // local

    bool IsKinematic() const { return isKinematic_; }
    // Turning kinematic stops the body where it is.
    void SetKinematic(bool kinematic);

    Vector3 Position() const;
    Quaternion Rotation() const;
    Vector3 WorldCenterOfMass() const;
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);

    // Forces and accelerations act over the next step; impulses and
    // velocity changes are added at its start.
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;

    // Diagonal inertia in the body's frame; from its colliders' bounds unless set.
    Vector3 InertiaTensor() const;
    void SetInertiaTensor(const Vector3& inertia) { inertia_ = inertia; inertiaSet_ = true; }
    void ResetInertiaTensor() { inertiaSet_ = false; }

    void Sleep() { sleeping_ = true; velocity = angularVelocity = Vector3::Zero(); }
    void WakeUp() { sleeping_ = false; }
    bool IsSleeping() const { return sleeping_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Fields(FieldIo& io) override;

private:
    friend class Physics;
    void Integrate(float dt);   // forces -> velocities
    void Advance(float dt);     // velocities -> pose
    Vector3 ApplyInverseInertia(const Vector3& v) const;

    bool isKinematic_ = false;
    bool sleeping_ = false;
    bool inertiaSet_ = false;
    Vector3 inertia_{1, 1, 1};
    Vector3 force_, torque_;        // accumulated for the next step
    Vector3 impulse_, angularImpulse_;  // velocity changes for the next step
};

}  // namespace engine
