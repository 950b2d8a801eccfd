#pragma once
// A wheel on a rigid body: a suspension ray cast down the wheel's local -Y
// from its centre, a spring and damper that hold the body up, and tyre
// forces from motor torque, brake torque and steering. Stepped with the
// physics step; it never collides as a shape.
#include "engine/core/Handle.h"
#include "engine/physics/Collider.h"

namespace engine {

struct JointSpring {
    float spring = 35000.0f;
    float damper = 4500.0f;
    float targetPosition = 0.5f;
};

struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1.0f;
};

struct WheelHit {
    Handle<Collider> collider;
    Vector3 point;
    Vector3 normal;
    Vector3 forwardDir;
    Vector3 sidewaysDir;
    float force = 0;         // suspension force, N
    float forwardSlip = 0;   // wheel surface speed minus ground speed along forwardDir, m/s
    float sidewaysSlip = 0;  // ground speed across the wheel, m/s
};

class WheelCollider : public Collider {
public:
    Vector3 center;  // local; the top of the suspension travel
    float radius = 0.5f;
    float mass = 20.0f;
    float suspensionDistance = 0.3f;
    float wheelDampingRate = 0.25f;
    JointSpring suspensionSpring;
    WheelFrictionCurve forwardFriction;
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
    float motorTorque = 0;  // N·m, positive drives forward
    float brakeTorque = 0;  // N·m
    float steerAngle = 0;   // degrees about the wheel's up, positive to the right
    int layerMask = ~0;     // what the suspension ray may touch

    bool IsGrounded() const { return grounded_; }
    float Rpm() const { return rpm_; }
    // False while the wheel touches nothing.
    bool GetGroundHit(WheelHit& hit) const;
    // Where the wheel's visual belongs: centre after suspension, turned by
    // steering and spin.
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;

    physics::Shape WorldShape() const override { return {}; }
    void Fields(FieldIo& io) override;

private:
    friend class Physics;
    // Casts, then pushes the attached body; wheelsOnBody shares the load.
    void Simulate(float dt, int wheelsOnBody);

    bool grounded_ = false;
    WheelHit hit_;
    float rpm_ = 0;
    float omega_ = 0;            // wheel spin, rad/s
    float spinDegrees_ = 0;
    float compression_ = 0;      // metres into the suspension travel
    float lastCompression_ = 0;
};

}  // namespace engine
