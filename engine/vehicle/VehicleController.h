#pragma once
// A small deterministic vehicle model on the physics layer's wheel colliders,
// stepped in FixedUpdate (before the physics step): ignition key, engine with
// idle governor and rev limit, manual gearbox with pedal clutch or automatic
// gearbox (modes M, P, R, N, D) with automatic clutch, throttle, brake,
// handbrake and steering. Engine torque goes through the gear ratio and the
// clutch to the driven wheels' motor torque; the engine speed follows the
// driven wheels as far as the clutch is engaged.
//
// The value bus carries the package-style settings that callers write:
//   input channel 0, entry 9: ignition key (0 on, -1 off: stops the engine)
//   input channel 0, entry 6: automatic selector (0 M, 1 P, 2 R, 3 N, 4 D)
//   settings channel 2, entry 2: gearbox settings (carried)
// Inputs are tolerated as sent (throttle above 1, gear numbers beyond the
// gearbox) and clamped where they act. Main thread.
#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

enum class AutomaticMode : int { M = 0, P = 1, R = 2, N = 3, D = 4 };

class VehicleController : public Component {
public:
    static constexpr int kInputChannel = 0;
    static constexpr int kSettingsChannel = 2;
    static constexpr int kKeyEntry = 9;
    static constexpr int kAutomaticGearEntry = 6;

    // 0 manual, 1 automatic.
    int gearboxType = 0;
    // 1 pedal clutch (input 1 = pedal pressed = disengaged), 3 automatic clutch.
    int clutchType = 1;
    // 0 rear, 1 front, 2 all wheels driven.
    int driveType = 0;
    float idleRpm = 800.0f;
    float maxRpm = 6000.0f;
    float maxTorque = 250.0f;        // N·m at the crank
    float brakeTorque = 3000.0f;     // N·m per wheel at full pedal
    float handbrakeTorque = 3000.0f; // N·m per rear wheel
    float maxSteerAngle = 35.0f;     // degrees at full steering
    std::vector<float> gearRatios{3.6f, 2.1f, 1.4f, 1.0f, 0.8f};
    float reverseRatio = 3.5f;
    float finalDrive = 4.1f;
    float rollingResistance = 0.015f;  // times weight
    float aeroDrag = 0.4f;             // N per (m/s)^2

    // Value bus.
    void SetValue(int channel, int entry, float value);
    float GetValue(int channel, int entry) const;

    // Inputs (stored as sent).
    float throttleInput = 0;
    float brakeInput = 0;
    float handbrakeInput = 0;
    float clutchInput = 0;
    float steerInput = 0;
    int manualGearInput = 0;  // -1 reverse, 0 neutral, 1..

    void StartEngine();
    void StopEngine();
    bool IsEngineStarted() const { return engineStarted_; }
    float EngineRpm() const { return rpm_; }
    // Signed speed along the car's forward axis, km/h.
    float SpeedKmh() const;
    // Gear in use: -1 reverse, 0 neutral, 1.. forward.
    int CurrentGear() const { return gear_; }
    AutomaticMode Mode() const;
    // Clutch engagement 0 (open) .. 1 (closed) of the last step.
    float ClutchEngagement() const { return engagement_; }
    bool Paused() const { return paused_; }
    void SetPaused(bool paused) { paused_ = paused; }

    Rigidbody* Body() const { return body_.Get(); }
    const std::vector<Handle<WheelCollider>>& Wheels() const { return wheels_; }
    // Finds the body and the wheel colliders below this object again.
    void BindWheels();

    void Awake() override;
    void FixedUpdate() override;
    void Fields(FieldIo& io) override;

private:
    float GearRatio(int gear) const;
    int SelectGear(float dt);
    bool IsDriven(const WheelCollider& w) const;
    bool IsFront(const WheelCollider& w) const;

    std::map<std::pair<int, int>, float> bus_;
    Handle<Rigidbody> body_;
    std::vector<Handle<WheelCollider>> wheels_;
    bool engineStarted_ = false;
    bool paused_ = false;
    float rpm_ = 0;
    float freeRpm_ = 0;
    float engagement_ = 0;
    int gear_ = 0;
    float shiftCooldown_ = 0;
};

}  // namespace engine
