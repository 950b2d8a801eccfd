/*
 * Moves one drop and ends its life. Awake stamps the start time and stills the body; each physics
 * step then derives the car's acceleration from two successive local velocities, pushes the drop,
 * and destroys it once its scale reaches zero.
 */
#include "vehicle/effects/DynamicParticle.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "vehicle/effects/ParticleGenerator.h"

namespace VehicleEffects {

void DynamicParticle::Awake() {
    _startTime = engine::Time::GameTime();
    _curRigidbody = Owner()->GetComponent<engine::Rigidbody>();
    if (auto* body = _curRigidbody.Get()) body->velocity = engine::Vector3::Zero();
}

void DynamicParticle::FixedUpdate() {
    if (_ended) return;
    const float dt = engine::Time::DeltaTime();
    engine::Rigidbody* car = CarRigidbody.Get();
    if (car && dt > 0) {
        const engine::Vector3 v = car->GetTransform()->InverseTransformDirection(car->velocity);
        const engine::Vector3 a = (v - _last) * (1.0f / dt);
        if (auto* body = _curRigidbody.Get())
            body->AddForce({5 * a.x / 55.72f, -a.y / 55.72f, -a.z / 55.72f}, engine::ForceMode::Impulse);
        _last = v;
    }
    // Falls linearly from 1 to 0: 1.5 s into a 3 s lifetime it is 0.5.
    _scaleValue = 1 - (engine::Time::GameTime() - _startTime) / _particleLifeTime;
    if (_scaleValue <= 0) {
        _ended = true;
        // Gives the slot back to the spawner, which stops at MAXSpawn.
        if (auto* spawner = Spawner.Get()) --spawner->k;
        engine::Object::Destroy(Owner());
    }
}

}  // namespace VehicleEffects
