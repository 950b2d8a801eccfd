#pragma once
// Spawner of rain drops on the glass: while raining it adds one drop per frame
// (a copy of WaterDrop under ParticlesParent) until MAXSpawn drops live.
// k == -99 keeps it off until the scene gives it a count.
#include <cstdint>
#include <random>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Rigidbody.h"

namespace VehicleEffects {

class ParticleGenerator : public engine::Component {
public:
    bool IsRaining = false;
    engine::Handle<engine::Rigidbody> CarRigidbody;
    int32_t MAXSpawn = 0;
    int32_t ParticleLifetimeMustBeMoreThanOne = 3;  // upper bound of a drop's lifetime, s
    engine::Handle<engine::Transform> ParticlesParent;
    engine::Handle<engine::SceneObject> WaterDrop;
    int32_t k = -99;  // live drops

    void Fields(engine::FieldIo& io) override;

protected:
    void LateUpdate() override;

private:
    engine::Routine Spawn(float waitSeconds);
    std::mt19937 random_{20240601};
};

}  // namespace VehicleEffects
