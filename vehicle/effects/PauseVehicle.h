#pragma once
// A key (P by default) that freezes the car in place and releases it with
// the motion it had when it froze.
#include "engine/input/KeyCode.h"
#include "engine/math/Vector3.h"
#include "engine/vehicle/VehicleBehaviour.h"

namespace VehicleEffects {

class PauseVehicle : public engine::VehicleBehaviour {
public:
    bool pause = false;
    engine::KeyCode key = static_cast<engine::KeyCode>(112);

    bool IsPaused() const { return m_pausedState; }

protected:
    void Update() override;
    void FixedUpdate() override;

private:
    bool m_pausedState = false;
    engine::Vector3 m_velocity;
    engine::Vector3 m_angularVelocity;
};

}  // namespace VehicleEffects
