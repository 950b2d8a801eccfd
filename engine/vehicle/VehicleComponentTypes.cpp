/*
 * Registers four vehicle component types under fixed string names, so code that works with
 * component names can refer to them; a name must stay as spelled wherever stored data uses it.
 */
#include "engine/vehicle/VehicleComponentTypes.h"

#include "engine/core/ComponentTypes.h"
#include "engine/vehicle/VehicleAudio.h"
#include "engine/vehicle/VehicleController.h"
#include "engine/vehicle/VehicleToolkit.h"
#include "engine/vehicle/VehicleVisualEffects.h"

namespace engine {

void RegisterVehicleComponentTypes() {
    ComponentTypes::Register<VehicleController>("VehicleController");
    ComponentTypes::Register<VehicleToolkit>("VehicleToolkit");
    ComponentTypes::Register<VehicleAudio>("VehicleAudio");
    ComponentTypes::Register<VehicleVisualEffects>("VehicleVisualEffects");
}

}  // namespace engine
