/*
 * Applies a weather to the scene objects, the wheels' ground material and the windshield rain. The
 * constructor looks up the targets once and keeps handles to them; SetWeatherAndDensity resolves
 * those handles on each call and passes over targets that are gone.
 */
#include "vehicle/car/CarWeather.h"

#include "engine/physics/MeshCollider.h"
#include "engine/render/Renderer.h"
#include "foundation/ColorUtil.h"
#include "vehicle/effects/WindshieldControl.h"

namespace qorvi::Car {

CarWeather::CarWeather(engine::VehicleController* vc) : _vehicleController(vc) {
    // Without a controller the handles stay empty, and later calls can then affect only the
    // windshield.
    if (!vc) return;
    engine::SceneObject* go = vc->Owner();
    _carResources = go->GetComponentInChildren<CarResources>(true);
    for (engine::WheelCollider* w : go->GetComponentsInChildren<engine::WheelCollider>()) _vpWheelColliderArr.emplace_back(w);
    if (engine::Transform* weather = go->GetTransform()->Find("Weather")) _wetherObj = weather->Owner();
}

// The meaning of density depends on the weather: rainfall as given, ten times the value as snow
// intensity, or the alpha of fog. A density of 0.4 gives intensity 4 in snow and alpha 0.4 in fog.
void CarWeather::SetWeatherAndDensity(WeatherType type, float density) {
    engine::SceneObject* weather = _wetherObj.Get();
    // The enumerator's name doubles as the child's name, so the two have to be renamed together.
    const std::string name = refl::EnumToString(type);
    engine::SceneObject* chosen = nullptr;
    if (weather)
        for (engine::SceneObject* child : weather->Children()) {
            const bool on = child->Name() == name;
            child->SetActive(on);
            if (on) chosen = child;
        }
    const CarResources* res = _carResources.Get();
    auto ground = [&](const std::shared_ptr<engine::PhysicMaterial>& material) {
        for (const auto& h : _vpWheelColliderArr)
            if (engine::WheelCollider* w = h.Get())
                if (auto* mesh = w->Owner()->GetComponentInChildren<engine::MeshCollider>(true)) mesh->sharedMaterial = material;
    };
    // Null if no child matched or it has no renderer; the colour step is then skipped, but the
    // ground material still changes.
    engine::Renderer* renderer = chosen ? chosen->GetComponentInChildren<engine::Renderer>(true) : nullptr;
    switch (type) {
        case WeatherType::None:
            VehicleEffects::WindshieldControl::Instance()->SetRainfall(0);
            if (weather)
                for (engine::SceneObject* child : weather->Children()) child->SetActive(false);
            break;
        case WeatherType::Rain:
            VehicleEffects::WindshieldControl::Instance()->SetRainfall(density);
            if (res) ground(res->asphalt);
            break;
        case WeatherType::Snow:
        case WeatherType::SnowFog:
            if (renderer)
                if (auto m = renderer->material())
                    m->SetColor("_EmissionColor",
                                qorvi::Util::ColorUtil::SetHDRItensity({0.5f, 0.5f, 0.5f, 0.5f}, density * 10));
            if (res) ground(res->ice);
            break;
        case WeatherType::Fog:
            if (renderer)
                if (auto m = renderer->material()) {
                    // The colour is read back first so that only its alpha changes.
                    engine::Color c = m->GetColor("_Color");
                    c.a = density;
                    m->SetColor("_Color", c);
                }
            if (res) ground(res->asphalt);
            break;
    }
}

}  // namespace qorvi::Car
