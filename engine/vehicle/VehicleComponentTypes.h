#pragma once
// Names the vehicle components for scene descriptions and templates
// ("VehicleController", "VehicleToolkit", "VehicleAudio", "VehicleVisualEffects").
namespace engine {
void RegisterVehicleComponentTypes();
}
