#pragma once
// The windshield effect object: rain drops on the glass (particle
// generators), the washer's water spray and the effect's own wiper blades
// that follow the car's wiper arms. One shared instance, made from the
// packaged template "WindshieldFX for PeugeotRD" on first use (an empty
// effect object when the template is missing: every operation then changes
// nothing).
#include <cstdint>
#include <random>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/RenderTexture.h"
#include "vehicle/effects/ParticleGenerator.h"

namespace VehicleEffects {

class WindshieldControl : public engine::Component {
public:
    static inline const char* kTemplate = "WindshieldFX for PeugeotRD";

    static WindshieldControl* Instance();

    int32_t maxSpawn = 16;
    engine::Handle<engine::Transform> waterDrop;
    std::vector<engine::Handle<ParticleGenerator>> particleGenerator;

    void SetRainfall(float rainfall);
    void SetWaterSpray(bool isOpen);
    // The left blade takes the transform's local angles, the right blade the left's.
    void SetWiperAngle(const engine::Transform* transform);
    void SetRigidbody(engine::Rigidbody* rigidbody);
    std::shared_ptr<engine::RenderTexture> GetRenderTextureLQ() const;
    std::shared_ptr<engine::RenderTexture> GetRenderTextureHQ() const;

    bool IsRaining() const { return _isRaining; }
    bool IsSpraying() const { return _spray.IsRunning(); }
    engine::Transform* WiperL() const { return _wiperL.Get(); }
    engine::Transform* WiperR() const { return _wiperR.Get(); }
    engine::Transform* ParticleContainer() const { return _particleContainer.Get(); }

    void Fields(engine::FieldIo& io) override;

protected:
    void Awake() override;
    void Update() override;

private:
    engine::Routine WaterSpray();
    std::shared_ptr<engine::RenderTexture> CameraTexture(const char* child) const;

    static inline engine::Handle<WindshieldControl> _instance;
    bool _isRaining = false;
    engine::Handle<engine::Transform> _particlesParent;
    engine::Handle<engine::Transform> _wiperL, _wiperR;
    std::vector<engine::Handle<engine::Transform>> _waterSprays;
    engine::Handle<engine::Transform> _particleContainer;
    engine::RoutineHandle _spray;
    std::mt19937 random_{7};
};

}  // namespace VehicleEffects
