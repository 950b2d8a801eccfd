/*
 * Copies the drop template each frame while it rains and fewer than MAXSpawn drops are counted in
 * k. Each copy gets the car's body, a random lifetime and a link back here, through which
 * DynamicParticle lowers k when it ends.
 */
#include "vehicle/effects/ParticleGenerator.h"

#include "engine/core/FieldIo.h"
#include "engine/core/Prefab.h"
#include "vehicle/effects/DynamicParticle.h"

namespace VehicleEffects {

void ParticleGenerator::Fields(engine::FieldIo& io) {
    io("IsRaining", IsRaining);
    io("MAXSpawn", MAXSpawn);
    io("ParticleLifetimeMustBeMoreThanOne", ParticleLifetimeMustBeMoreThanOne);
    io("ParticlesParent", ParticlesParent);
    io("WaterDrop", WaterDrop);
    io("k", k);
}

void ParticleGenerator::LateUpdate() {
    if (k == -99 || k >= MAXSpawn || !IsRaining) return;
    engine::SceneObject* drop = WaterDrop.Get();
    if (!drop) return;
    engine::Transform* parent = ParticlesParent.Get();
    engine::SceneObject* copy = engine::Instantiate(drop);
    if (parent) copy->GetTransform()->SetParent(parent, true);
    ++k;
    copy->SetActive(true);
    if (auto* p = copy->GetComponent<DynamicParticle>()) {
        p->CarRigidbody = CarRigidbody;
        // Keeps the upper bound from falling below 1, since the distribution needs an ordered
        // range. The default 3 gives lifetimes from 1 to 3 s.
        const float top = static_cast<float>(std::max(1, ParticleLifetimeMustBeMoreThanOne));
        p->SetLifeTime(std::uniform_real_distribution<float>(1.0f, top)(random_));
        p->Spawner = this;
    }
    // Placed after parenting, so the drop starts at the generator's world position whatever the
    // parent.
    copy->GetTransform()->SetPosition(GetTransform()->Position());
    StartRoutine(Spawn(std::uniform_real_distribution<float>(0.2f, 5.0f)(random_)));
}

engine::Routine ParticleGenerator::Spawn(float waitSeconds) { co_await engine::Seconds(waitSeconds); }

}  // namespace VehicleEffects
