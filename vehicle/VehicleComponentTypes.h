#pragma once
// Names the vehicle simulation's components for scene descriptions and
// templates (the car's resources, the decoder, the snapshot component, the
// windshield effect with its spawners and drops, the pause key, the slip
// overlay), together with the vehicle model's own.
void RegisterVehicleSimulationComponentTypes();
