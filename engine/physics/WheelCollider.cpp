/*
 * Models each wheel as one ray and a set of forces. Simulate finds the ground, derives the spring
 * load from the compression, limits the tyre forces by that load and hands the sum to the
 * Rigidbody, whose Integrate turns it into motion. It also stores contact, spin and compression,
 * which GetGroundHit and GetWorldPose read until the next step. It divides by dt and radius, so
 * both must be above zero.
 */
#include "engine/physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    if (!grounded_) return false;
    hit = hit_;
    return true;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    const Transform* t = GetTransform();
    Vector3 up = t->Up();
    // Full compression puts the wheel at center; with travel 0.3 and compression 0.1 it hangs 0.2
    // below.
    position = t->TransformPoint(center) - up * (suspensionDistance - compression_);
    rotation = t->Rotation() * Quaternion::AngleAxis(steerAngle, Vector3::Up()) *
               Quaternion::AngleAxis(spinDegrees_, Vector3::Right());
}

void WheelCollider::Simulate(float dt, int wheelsOnBody) {
    Rigidbody* rb = AttachedRigidbody();
    const Transform* t = GetTransform();
    Vector3 up = t->Up();
    Vector3 origin = t->TransformPoint(center);
    float reach = suspensionDistance + radius;

    // Nearest solid surface below that is not part of our own body.
    RaycastHit ground;
    bool found = false;
    for (const auto& h : Physics::RaycastAll(Ray(origin, -up), reach, layerMask, QueryTriggerInteraction::Ignore)) {
        Collider* c = h.collider.Get();
        // The first hit to pass this test ends the loop, so the hits must come nearest first.
        if (!c || c == this || (rb && c->AttachedRigidbody() == rb)) continue;
        ground = h;
        found = true;
        break;
    }

    float share = rb ? std::max(rb->mass, 1e-3f) / float(std::max(wheelsOnBody, 1)) : mass;
    if (!found) {
        grounded_ = false;
        hit_ = WheelHit{};
        compression_ = 0;
        lastCompression_ = 0;
        float inertia = std::max(0.5f * mass * radius * radius, 1e-4f);
        // Capped at the torque that stops the spin within this step, so braking alone cannot
        // reverse it.
        float brake = std::min(brakeTorque, std::fabs(omega_) * inertia / dt);
        omega_ += (motorTorque - Mathf::Sign(omega_) * brake) / inertia * dt;
        omega_ *= 1.0f / (1.0f + wheelDampingRate * dt);
    } else {
        grounded_ = true;
        // Travel 0.3 and radius 0.5 reach 0.8, so ground at 0.7 means a compression of 0.1.
        compression_ = std::clamp(reach - ground.distance, 0.0f, suspensionDistance);
        float compressionSpeed = (compression_ - lastCompression_) / dt;
        lastCompression_ = compression_;
        // The lower limit of zero keeps a fast rebound from pulling the body down.
        float load = std::max(0.0f, suspensionSpring.spring * compression_ + suspensionSpring.damper * compressionSpeed);

        Vector3 n = ground.normal;
        Vector3 steered = Quaternion::AngleAxis(steerAngle, up) * t->Forward();
        Vector3 fwd = Vector3::ProjectOnPlane(steered, n).Normalized();
        if (fwd.SqrMagnitude() == 0) fwd = t->Forward();
        Vector3 side = Vector3::Cross(n, fwd);
        Vector3 v = rb ? rb->GetPointVelocity(ground.point) : Vector3::Zero();
        float vf = Vector3::Dot(v, fwd), vs = Vector3::Dot(v, side);

        float gripForward = forwardFriction.extremumValue * forwardFriction.stiffness * load;
        float gripSide = sidewaysFriction.extremumValue * sidewaysFriction.stiffness * load;
        // Brakes stop the wheel but never push it backwards.
        float brake = std::min(brakeTorque / radius, share * std::fabs(vf) / dt);
        float wanted = motorTorque / radius - Mathf::Sign(vf) * brake;
        float longitudinal = std::clamp(wanted, -gripForward, gripForward);
        // Aims to cancel the sideways speed in one step, up to the grip: a share of 375 kg sliding
        // at 0.1 m/s with dt 0.02 asks for 1875 N.
        float lateral = std::clamp(-vs * share / dt, -gripSide, gripSide);
        if (rb) rb->AddForceAtPosition(up * load + fwd * longitudinal + side * lateral, ground.point);

        // Rolling, plus spin from torque the tyre could not pass on.
        float excess = wanted - longitudinal;
        // Spin is rebuilt from ground speed, so excess does not pile up between steps. An excess
        // of 1500 N on 375 kg with dt 0.02 and radius 0.5 adds 0.16 rad/s.
        omega_ = vf / radius + excess / share * dt / radius;
        hit_.collider = ground.collider;
        hit_.point = ground.point;
        hit_.normal = n;
        hit_.forwardDir = fwd;
        hit_.sidewaysDir = side;
        hit_.force = load;
        hit_.forwardSlip = omega_ * radius - vf;
        hit_.sidewaysSlip = vs;
    }
    rpm_ = omega_ * 60.0f / (2.0f * Mathf::PI);
    spinDegrees_ = std::fmod(spinDegrees_ + omega_ * dt * Mathf::Rad2Deg, 360.0f);
}

}  // namespace engine
