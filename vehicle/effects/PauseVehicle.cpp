/*
 * Update only flips the wish to pause, and FixedUpdate carries it out when it differs from
 * m_pausedState, so each switch acts once.
 */
#include "vehicle/effects/PauseVehicle.h"

#include "engine/input/Input.h"

namespace VehicleEffects {

void PauseVehicle::Update() {
    if (engine::Input::GetKeyDown(key)) pause = !pause;
}

void PauseVehicle::FixedUpdate() {
    engine::VehicleController* v = vehicle();
    engine::Rigidbody* body = rigidbody();
    if (!v || !body) return;  // not ready
    if (pause && !m_pausedState) {
        // Saved before the body turns kinematic, and restored only after it is dynamic again, so
        // the motion survives the freeze.
        m_velocity = body->velocity;
        m_angularVelocity = body->angularVelocity;
        m_pausedState = true;
        body->SetKinematic(true);
        v->SetPaused(true);
    } else if (!pause && m_pausedState) {
        body->SetKinematic(false);
        v->SetPaused(false);
        body->velocity = m_velocity;
        body->angularVelocity = m_angularVelocity;
        m_pausedState = false;
    }
}

}  // namespace VehicleEffects
