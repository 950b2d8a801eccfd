#pragma once
// The driving interface of a vehicle: speed, engine speed and state, engine
// start and stop, automatic modes, manual gear, and the pedal and steering
// inputs. Forwards to the VehicleController on the same object and keeps the
// last value sent of every input (tests read them back).
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/vehicle/VehicleController.h"

namespace engine {

class VehicleToolkit : public Component {
public:
    float SpeedKmh() const;
    float EngineRpm() const;
    bool IsEngineStarted() const;
    void StartEngine();
    void StopEngine();

    void SetAutomaticMode(AutomaticMode mode);
    void SetManualGear(int gear);
    void SetSteering(float steering);
    void SetThrottle(float throttle);
    void SetClutch(float clutch);
    void SetBrake(float brake);
    void SetHandbrake(float handbrake);

    // Last values sent (none until the first call).
    std::optional<float> lastThrottle, lastClutch, lastBrake, lastHandbrake, lastSteering;
    std::optional<int> lastManualGear;
    std::optional<AutomaticMode> lastAutomaticMode;
    int startCalls = 0;
    int stopCalls = 0;

    VehicleController* Controller() const;

private:
    mutable Handle<VehicleController> controller_;
};

}  // namespace engine
