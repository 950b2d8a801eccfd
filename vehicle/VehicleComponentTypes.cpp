/*
 * Registers component classes under text names, so that they can be created from a description
 * instead of from C++ code. The engine's own vehicle types go in first, then the ones defined by
 * this program, all into the same static registry.
 */
#include "vehicle/VehicleComponentTypes.h"

#include "engine/core/ComponentTypes.h"
#include "engine/vehicle/VehicleComponentTypes.h"
#include "vehicle/car/CarResources.h"
#include "vehicle/decoder/RobotAppSRDataMgr.h"
#include "vehicle/effects/DynamicParticle.h"
#include "vehicle/effects/GraphOverlay.h"
#include "vehicle/effects/ParticleGenerator.h"
#include "vehicle/effects/PauseVehicle.h"
#include "vehicle/effects/WindshieldControl.h"
#include "vehicle/snapshot/WebSocketIO.h"

void RegisterVehicleSimulationComponentTypes() {
    engine::RegisterVehicleComponentTypes();
    using engine::ComponentTypes;
    // The strings are separate from the class names and leave out namespaces, so renaming a class
    // does not require changing its string, and descriptions that use it keep working.
    ComponentTypes::Register<CarResources>("CarResources");
    ComponentTypes::Register<RobotAppSRDataMgr>("RobotAppSRDataMgr");
    ComponentTypes::Register<WebSocketIO>("WebSocketIO");
    ComponentTypes::Register<VehicleEffects::WindshieldControl>("WindshieldControl");
    ComponentTypes::Register<VehicleEffects::ParticleGenerator>("ParticleGenerator");
    ComponentTypes::Register<VehicleEffects::DynamicParticle>("DynamicParticle");
    ComponentTypes::Register<VehicleEffects::PauseVehicle>("PauseVehicle");
    ComponentTypes::Register<qorvi::Car::GraphOverlay>("GraphOverlay");
}
