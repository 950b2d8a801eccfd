/*
 * Passes driving commands and queries on to the VehicleController of the same object. A command
 * first records its value or counts the call and then forwards it, so the record is kept even when
 * no controller is found. Queries without a controller answer zero or false.
 */
#include "engine/vehicle/VehicleToolkit.h"

#include "engine/core/SceneObject.h"

namespace engine {

// The search is repeated while the handle yields null, so a controller added later is still found.
VehicleController* VehicleToolkit::Controller() const {
    if (!controller_.Get() && Owner()) controller_ = Owner()->GetComponent<VehicleController>();
    return controller_.Get();
}

float VehicleToolkit::SpeedKmh() const {
    auto* c = Controller();
    return c ? c->SpeedKmh() : 0.0f;
}

float VehicleToolkit::EngineRpm() const {
    auto* c = Controller();
    return c ? c->EngineRpm() : 0.0f;
}

bool VehicleToolkit::IsEngineStarted() const {
    auto* c = Controller();
    return c && c->IsEngineStarted();
}

void VehicleToolkit::StartEngine() {
    ++startCalls;
    if (auto* c = Controller()) c->StartEngine();
}

void VehicleToolkit::StopEngine() {
    ++stopCalls;
    if (auto* c = Controller()) c->StopEngine();
}

// The mode travels over the value bus as a float, D as 4.0, and VehicleController::Mode rounds it
// back.
void VehicleToolkit::SetAutomaticMode(AutomaticMode mode) {
    lastAutomaticMode = mode;
    if (auto* c = Controller())
        c->SetValue(VehicleController::kInputChannel, VehicleController::kAutomaticGearEntry, static_cast<float>(mode));
}

void VehicleToolkit::SetManualGear(int gear) {
    lastManualGear = gear;
    if (auto* c = Controller()) c->manualGearInput = gear;
}

void VehicleToolkit::SetSteering(float v) {
    lastSteering = v;
    if (auto* c = Controller()) c->steerInput = v;
}

void VehicleToolkit::SetThrottle(float v) {
    lastThrottle = v;
    if (auto* c = Controller()) c->throttleInput = v;
}

void VehicleToolkit::SetClutch(float v) {
    lastClutch = v;
    if (auto* c = Controller()) c->clutchInput = v;
}

void VehicleToolkit::SetBrake(float v) {
    lastBrake = v;
    if (auto* c = Controller()) c->brakeInput = v;
}

void VehicleToolkit::SetHandbrake(float v) {
    lastHandbrake = v;
    if (auto* c = Controller()) c->handbrakeInput = v;
}

}  // namespace engine
