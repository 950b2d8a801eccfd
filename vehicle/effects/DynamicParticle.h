#pragma once
// One rain drop on the glass: pushed about by the car's acceleration (in the
// car's own axes) every physics step, gone after its lifetime.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Rigidbody.h"

namespace VehicleEffects {

class ParticleGenerator;

class DynamicParticle : public engine::Component {
public:
    engine::Handle<engine::Rigidbody> CarRigidbody;
    engine::Handle<ParticleGenerator> Spawner;

    void SetLifeTime(float time) { _particleLifeTime = time; }
    float LifeTime() const { return _particleLifeTime; }
    float ScaleValue() const { return _scaleValue; }

protected:
    void Awake() override;
    void FixedUpdate() override;

private:
    float _particleLifeTime = 3;
    float _startTime = 0;
    engine::Vector3 _last;
    engine::Handle<engine::Rigidbody> _curRigidbody;
    float _scaleValue = 1;
    bool _ended = false;
};

}  // namespace VehicleEffects
