#pragma once
// Sounds and materials of a drivable car, placed on the car object (or a
// child) in the scene.
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Prefab.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

class CarResources : public engine::Component {
public:
    engine::AudioClipPtr startClip;
    engine::AudioClipPtr runingClip;
    engine::AudioClipPtr hornClip;
    engine::AudioClipPtr turnLightClip;
    engine::AudioClipPtr safetyBeltWarnClip;
    engine::AudioClipPtr windshield;
    std::shared_ptr<engine::Texture> flashlightCookie;
    std::vector<std::shared_ptr<engine::Material>> carAlphaMaterial;
    std::shared_ptr<engine::Prefab> weatherPrefab;
    std::shared_ptr<engine::PhysicMaterial> asphalt, concrete, grass, gravelTrap, ice, impactBarrier, metalBarrier,
        offroad, sand, trackPanels, vehicleBody;
};
