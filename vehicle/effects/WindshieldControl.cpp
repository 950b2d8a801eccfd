/*
 * Runs the windshield's rain, washer spray and wipers. Instance finds or builds the effect object,
 * and Awake looks up its child transforms by path. SetRigidbody then hands the car, the template
 * and the limits to the drop generators, while SetRainfall stores a flag that Update passes on to
 * them. The spray works apart from the generators, as a routine that SetWaterSpray starts and
 * stops.
 */
#include "vehicle/effects/WindshieldControl.h"

#include "engine/app/Log.h"
#include "engine/core/FieldIo.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "vehicle/effects/DynamicParticle.h"

namespace VehicleEffects {

WindshieldControl* WindshieldControl::Instance() {
    if (WindshieldControl* live = _instance.Get()) return live;
    engine::SceneObject* effect = nullptr;
    if (engine::Resources::Exists(kTemplate)) {
        try {
            // A template that is absent, empty or throws leaves effect null, so a bare object is
            // created below and callers still get a control, though without the template's
            // children.
            if (engine::Prefab prefab = engine::Resources::LoadTemplate(kTemplate)) effect = engine::Instantiate(prefab);
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("windshield effect template: ") + e.what());
        }
    }
    if (!effect) effect = engine::SceneObject::Create(kTemplate);
    WindshieldControl* control = effect->GetComponent<WindshieldControl>();
    if (!control) control = effect->AddComponent<WindshieldControl>();
    _instance = control;
    return control;
}

void WindshieldControl::Fields(engine::FieldIo& io) {
    io("maxSpawn", maxSpawn);
    io("waterDrop", waterDrop);
    io("particleGenerator", particleGenerator);
}

void WindshieldControl::Awake() {
    engine::Transform* root = GetTransform();
    _particlesParent = root->Find("LiquidSystem");
    _wiperL = root->Find("WiperCliiders/WiperL");
    _wiperR = root->Find("WiperCliiders/WiperR");
    _particleContainer = root->Find("ParticleContainer");
    if (engine::Transform* sprays = root->Find("WaterSprays"))
        for (engine::MeshFilter* f : sprays->Owner()->GetComponentsInChildren<engine::MeshFilter>(true))
            _waterSprays.emplace_back(f->GetTransform());
    // The template drop is hidden; copies of it are switched on one by one after they have been
    // set up.
    if (engine::Transform* drop = waterDrop.Get()) drop->Owner()->SetActive(false);
}

void WindshieldControl::Update() {
    if (particleGenerator.empty() || !particleGenerator[0].Get()) return;
    // Only the first generator is compared, and a difference rewrites the flag on the whole list.
    // That generator therefore has to be present for rain changes to spread.
    if (_isRaining == particleGenerator[0].Get()->IsRaining) return;
    for (const auto& g : particleGenerator)
        if (auto* gen = g.Get()) gen->IsRaining = _isRaining;
}

// Any amount above 0 counts as rain; the strength itself is not kept. The container switches at
// once, the generators at the next Update.
void WindshieldControl::SetRainfall(float rainfall) {
    _isRaining = rainfall > 0;
    if (engine::Transform* c = _particleContainer.Get()) c->Owner()->SetActive(_isRaining);
}

void WindshieldControl::SetWaterSpray(bool isOpen) {
    // Stopping the old routine first means repeated calls with true never leave two sprays
    // running.
    if (_spray.IsRunning()) _spray.Stop();
    if (isOpen) _spray = StartRoutine(WaterSpray());
}

engine::Routine WindshieldControl::WaterSpray() {
    // Has no exit of its own: it runs until SetWaterSpray stops it, and the wait at the bottom
    // hands control back between bursts.
    for (;;) {
        engine::Transform* drop = waterDrop.Get();
        for (const auto& h : _waterSprays) {
            engine::Transform* nozzle = h.Get();
            if (!drop || !nozzle) continue;
            engine::SceneObject* copy = engine::Instantiate(drop->Owner(), nozzle);
            // The copy is a child of the nozzle and inherits its scale, so dividing cancels it: a
            // drop of 0.5 under a nozzle of 2 gets 0.25. A zero nozzle scale falls back to 1 to
            // avoid the division.
            const float scale = nozzle->LocalScale().x != 0 ? drop->LocalScale().x / nozzle->LocalScale().x : 1.0f;
            copy->GetTransform()->SetLocalScale({scale, scale, scale});
            // Spray drops fly on their own impulse and are removed by the timed Destroy below, so
            // the rain behaviour is turned off before the copy is activated.
            if (auto* p = copy->GetComponent<DynamicParticle>()) p->SetEnabled(false);
            copy->SetActive(true);
            const float f = std::uniform_real_distribution<float>(80, 150)(random_);
            const float s = std::uniform_real_distribution<float>(-0.2f, 0.2f)(random_);
            if (auto* body = copy->GetComponent<engine::Rigidbody>())
                body->AddForce((nozzle->Forward() + engine::Vector3::Left() * s) * f, engine::ForceMode::Impulse);
            engine::Object::Destroy(copy, static_cast<float>(std::uniform_int_distribution<int>(2, 4)(random_)));
        }
        co_await engine::Seconds(0.001f);
    }
}

// Both wipers take the same local angles from the given transform. Without a left wiper neither
// one moves.
void WindshieldControl::SetWiperAngle(const engine::Transform* transform) {
    engine::Transform* l = _wiperL.Get();
    if (!transform || !l) return;
    l->SetLocalEulerAngles(transform->LocalEulerAngles());
    if (engine::Transform* r = _wiperR.Get()) r->SetLocalEulerAngles(l->LocalEulerAngles());
}

// Call it again after changing maxSpawn or waterDrop, because the generators work on the values
// copied here.
void WindshieldControl::SetRigidbody(engine::Rigidbody* rigidbody) {
    for (const auto& g : particleGenerator) {
        ParticleGenerator* gen = g.Get();
        if (!gen) continue;
        gen->CarRigidbody = rigidbody;
        gen->IsRaining = _isRaining;
        gen->ParticlesParent = _particlesParent;
        gen->MAXSpawn = maxSpawn;
        gen->WaterDrop = waterDrop.Get() ? waterDrop.Get()->Owner() : nullptr;
        // Each generator draws its own upper lifetime bound of 3 to 9 s, so they don't all behave
        // alike.
        gen->ParticleLifetimeMustBeMoreThanOne = std::uniform_int_distribution<int>(3, 9)(random_);
    }
}

// Gives null when the child, its camera or the camera's target texture is absent, so callers have
// to check.
std::shared_ptr<engine::RenderTexture> WindshieldControl::CameraTexture(const char* child) const {
    engine::Transform* t = GetTransform()->Find(child);
    engine::Camera* cam = t ? t->Owner()->GetComponent<engine::Camera>() : nullptr;
    return cam ? cam->targetTexture : nullptr;
}

std::shared_ptr<engine::RenderTexture> WindshieldControl::GetRenderTextureLQ() const { return CameraTexture("LiquidCameraLQ"); }
std::shared_ptr<engine::RenderTexture> WindshieldControl::GetRenderTextureHQ() const { return CameraTexture("LiquidCameraHQ"); }

}  // namespace VehicleEffects
