/*
 * Turns the driver's inputs into motor torque, brake torque and steering angle for the wheels.
 * FixedUpdate picks a gear, blends the speed of the free-running engine with that of the driven
 * wheels according to the clutch, then writes the results to the wheels and adds drag to the body.
 * The gear choice reads the engine speed left by the previous step. Without BindWheels there is no
 * body and no wheel to act on.
 */
#include "engine/vehicle/VehicleController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldIo.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
constexpr float kRpmPerRadPerSecond = 60.0f / (2.0f * 3.14159265f);
constexpr float kShiftUpShare = 0.8f;     // of maxRpm
constexpr float kShiftDownFactor = 1.6f;  // of idleRpm
}  // namespace

void VehicleController::Awake() { BindWheels(); }

// The list is cleared first, so binding again after the wheels change leaves no duplicates.
void VehicleController::BindWheels() {
    body_ = Owner()->GetComponent<Rigidbody>();
    wheels_.clear();
    for (WheelCollider* w : Owner()->GetComponentsInChildren<WheelCollider>(true)) wheels_.emplace_back(w);
}

// A negative key value stops the engine, but zero or above doesn't start it; that takes
// StartEngine.
void VehicleController::SetValue(int channel, int entry, float value) {
    bus_[{channel, entry}] = value;
    if (channel == kInputChannel && entry == kKeyEntry && value < 0) StopEngine();
}

float VehicleController::GetValue(int channel, int entry) const {
    auto it = bus_.find({channel, entry});
    return it == bus_.end() ? 0.0f : it->second;
}

void VehicleController::StartEngine() {
    if (engineStarted_) return;
    engineStarted_ = true;
    // Taking the larger value lets an engine that is still spinning down keep its speed instead of
    // dropping to idle.
    freeRpm_ = std::max(freeRpm_, idleRpm);
    rpm_ = std::max(rpm_, idleRpm);
}

void VehicleController::StopEngine() { engineStarted_ = false; }

// An entry that was never set reads as 0, which is M, so D has to be sent before the gearbox
// shifts by itself.
AutomaticMode VehicleController::Mode() const {
    const int v = static_cast<int>(std::lround(GetValue(kInputChannel, kAutomaticGearEntry)));
    return static_cast<AutomaticMode>(std::clamp(v, 0, 4));
}

float VehicleController::SpeedKmh() const {
    Rigidbody* b = body_.Get();
    if (!b) return 0.0f;
    return Vector3::Dot(b->velocity, GetTransform()->Forward()) * 3.6f;
}

// Reverse is negative, neutral gives 0, and gears past the end use the last ratio.
float VehicleController::GearRatio(int gear) const {
    if (gear < 0) return -reverseRatio;
    if (gear == 0 || gearRatios.empty()) return 0.0f;
    return gearRatios[std::min<std::size_t>(static_cast<std::size_t>(gear), gearRatios.size()) - 1];
}

bool VehicleController::IsFront(const WheelCollider& w) const {
    return GetTransform()->InverseTransformPoint(w.GetTransform()->Position()).z > 0;
}

bool VehicleController::IsDriven(const WheelCollider& w) const {
    if (driveType == 2) return true;
    return driveType == 1 ? IsFront(w) : !IsFront(w);
}

// Automatic shifts happen only in D; M holds the current forward gear. A manual request of 9 with
// five ratios gives 5.
int VehicleController::SelectGear(float dt) {
    const int top = static_cast<int>(gearRatios.size());
    if (gearboxType != 1) return std::clamp(manualGearInput, -1, top);
    switch (Mode()) {
        case AutomaticMode::P:
        case AutomaticMode::N: return 0;
        case AutomaticMode::R: return -1;
        case AutomaticMode::M: return std::clamp(gear_ > 0 ? gear_ : 1, 1, top);
        case AutomaticMode::D: break;
    }
    int g = std::clamp(gear_ > 0 ? gear_ : 1, 1, top);
    shiftCooldown_ = std::max(0.0f, shiftCooldown_ - dt);
    // With the defaults it shifts up above 4800 rpm and down below 1280. The half-second pause
    // after a shift lets the engine speed settle, so gears aren't skipped.
    if (shiftCooldown_ <= 0) {
        if (rpm_ > maxRpm * kShiftUpShare && g < top) {
            ++g;
            shiftCooldown_ = 0.5f;
        } else if (rpm_ < idleRpm * kShiftDownFactor && g > 1) {
            --g;
            shiftCooldown_ = 0.5f;
        }
    }
    return g;
}

void VehicleController::FixedUpdate() {
    if (paused_) return;
    const float dt = Time::DeltaTime();
    if (dt <= 0) return;
    gear_ = SelectGear(dt);
    const float ratio = GearRatio(gear_) * finalDrive;
    const float throttle = engineStarted_ ? std::clamp(throttleInput, 0.0f, 1.0f) : 0.0f;

    float wheelOmega = 0;
    int driven = 0;
    for (const auto& h : wheels_)
        if (WheelCollider* w = h.Get(); w && IsDriven(*w)) {
            wheelOmega += w->Rpm() / kRpmPerRadPerSecond;
            ++driven;
        }
    if (driven) wheelOmega /= static_cast<float>(driven);
    // In reverse both the wheel speed and the ratio are negative, so the product is positive;
    // rolling against the gear gives 0. In first gear, 100 wheel rpm times 3.6 times 4.1 is 1476.
    const float shaftRpm = std::max(0.0f, wheelOmega * ratio * kRpmPerRadPerSecond);

    // The engine alone: idle plus throttle, with a lag.
    const float target = engineStarted_ ? idleRpm + throttle * (maxRpm - idleRpm) : 0.0f;
    // At a step of 0.02 s this closes a tenth of the gap; the cap of 1 prevents overshoot on long
    // steps.
    freeRpm_ += (target - freeRpm_) * std::min(1.0f, dt * 5.0f);

    if (ratio == 0.0f) {
        engagement_ = 0;
    } else if (clutchType == 3 || gearboxType == 1) {
        // Automatic clutch: closes as the engine comes off idle or the car rolls.
        engagement_ = std::fabs(SpeedKmh()) > 5.0f ? 1.0f : std::clamp((freeRpm_ - idleRpm) / 700.0f, 0.0f, 1.0f);
    } else {
        engagement_ = 1.0f - std::clamp(clutchInput, 0.0f, 1.0f);
    }

    if (engineStarted_) {
        rpm_ = (1.0f - engagement_) * freeRpm_ + engagement_ * shaftRpm;
        rpm_ = std::clamp(rpm_, 0.0f, maxRpm * 1.05f);
    } else {
        // With the engine off, speed falls by at least 3000 rpm per second, and rolling wheels
        // can't raise it.
        rpm_ = std::max(0.0f, std::min(rpm_, shaftRpm) - 3000.0f * dt);
        freeRpm_ = rpm_;
    }

    // Idle governor: more fuel as the engine drops below idle.
    float fuel = throttle;
    // At 400 rpm with idle 800 this gives 0.5 * 0.35 = 0.175 fuel.
    if (engineStarted_ && rpm_ < idleRpm) fuel = std::max(fuel, std::clamp((idleRpm - rpm_) / idleRpm, 0.0f, 1.0f) * 0.35f);
    const float engineTorque = engineStarted_ && rpm_ < maxRpm ? maxTorque * fuel : 0.0f;
    const float wheelTorque = engineTorque * ratio * engagement_;

    const bool park = gearboxType == 1 && Mode() == AutomaticMode::P;
    for (const auto& h : wheels_) {
        WheelCollider* w = h.Get();
        if (!w) continue;
        const bool front = IsFront(*w);
        w->motorTorque = driven && IsDriven(*w) ? wheelTorque / static_cast<float>(driven) : 0.0f;
        float brake = std::clamp(brakeInput, 0.0f, 1.0f) * brakeTorque;
        if (!front) brake += std::clamp(handbrakeInput, 0.0f, 1.0f) * handbrakeTorque;
        if (park) brake += brakeTorque;
        w->brakeTorque = brake;
        w->steerAngle = front ? std::clamp(steerInput, -1.0f, 1.0f) * maxSteerAngle : 0.0f;
    }

    if (Rigidbody* b = body_.Get(); b && !b->IsKinematic()) {
        const float v = b->velocity.Magnitude();
        if (v > 0.01f) {
            // Dividing by v turns the velocity into a direction, hence the minimum speed above.
            // For 1000 kg at 20 m/s the drag is about 147 + 160 = 307 N.
            const float resist = rollingResistance * b->mass * 9.81f + aeroDrag * v * v;
            b->AddForce(b->velocity * (-resist / v));
        }
    }
}

void VehicleController::Fields(FieldIo& io) {
    io("gearboxType", gearboxType);
    io("clutchType", clutchType);
    io("driveType", driveType);
    io("idleRpm", idleRpm);
    io("maxRpm", maxRpm);
    io("maxTorque", maxTorque);
    io("brakeTorque", brakeTorque);
    io("handbrakeTorque", handbrakeTorque);
    io("maxSteerAngle", maxSteerAngle);
    io("gearRatios", gearRatios);
    io("reverseRatio", reverseRatio);
    io("finalDrive", finalDrive);
}

}  // namespace engine
