/*
 * Drives the test car through its toolkit and checks engine speed, road speed and gear after
 * stretches of simulated time. The fixture builds ground and car and lets them settle, so each
 * test starts from a car at rest with the engine off. Inputs are set first and take effect as the
 * loop steps, so results are read after a StepFor.
 */
#include <gtest/gtest.h>

#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "tests/engine/vehicle/TestCar.h"

namespace {

class VehicleModel : public testing::Test {
protected:
    VehicleModel() {
        engine::Log::SetStderr(false);
        testcar::Ground();
        car = testcar::Car();
        vc = car->GetComponent<engine::VehicleController>();
        kit = car->GetComponent<engine::VehicleToolkit>();
        loop.StepFor(1.0f);  // settle on the suspension
    }
    // Declared first and therefore constructed before the constructor body creates the scene
    // objects.
    engine::Loop loop{engine::ManualClock{}};
    engine::SceneObject* car = nullptr;
    engine::VehicleController* vc = nullptr;
    engine::VehicleToolkit* kit = nullptr;
};

TEST_F(VehicleModel, EngineIdlesAndRevsInNeutral) {
    EXPECT_FALSE(kit->IsEngineStarted());
    EXPECT_FLOAT_EQ(kit->EngineRpm(), 0.0f);
    kit->StartEngine();
    loop.StepFor(1.0f);
    EXPECT_NEAR(kit->EngineRpm(), vc->idleRpm, 5.0f);
    kit->SetThrottle(1.2f);  // tolerated, clamped where it acts
    loop.StepFor(2.0f);
    EXPECT_GT(kit->EngineRpm(), vc->maxRpm * 0.95f);
    // The toolkit remembers the value as requested, not the clamped one.
    EXPECT_FLOAT_EQ(*kit->lastThrottle, 1.2f);
    EXPECT_NEAR(kit->SpeedKmh(), 0.0f, 0.5f);
    vc->SetValue(0, 9, -1);  // key off
    EXPECT_FALSE(kit->IsEngineStarted());
    loop.StepFor(3.0f);
    EXPECT_FLOAT_EQ(kit->EngineRpm(), 0.0f);
}

TEST_F(VehicleModel, AutomaticDriveAcceleratesAndBrakingSlowsDown) {
    // The tests that use SetAutomaticMode set this pair first; the manual tests leave both at
    // their defaults.
    vc->gearboxType = 1;
    vc->clutchType = 3;
    kit->StartEngine();
    kit->SetAutomaticMode(engine::AutomaticMode::D);
    kit->SetThrottle(0.6f);
    loop.StepFor(4.0f);
    const float fast = kit->SpeedKmh();
    EXPECT_GT(fast, 15.0f);
    EXPECT_GE(vc->CurrentGear(), 1);
    kit->SetThrottle(0);
    kit->SetBrake(1);
    loop.StepFor(3.0f);
    EXPECT_LT(kit->SpeedKmh(), 1.0f);
    // The lower bound catches brakes that push the car backwards instead of holding it.
    EXPECT_GE(kit->SpeedKmh(), -0.5f);
}

TEST_F(VehicleModel, AutomaticReverseGoesBackwards) {
    vc->gearboxType = 1;
    vc->clutchType = 3;
    kit->StartEngine();
    kit->SetAutomaticMode(engine::AutomaticMode::R);
    kit->SetThrottle(0.4f);
    loop.StepFor(3.0f);
    // Speed is signed, negative when rolling backwards.
    EXPECT_LT(kit->SpeedKmh(), -3.0f);
    EXPECT_EQ(vc->CurrentGear(), -1);
}

TEST_F(VehicleModel, ManualLaunchInFirstCouplesTheEngineToTheWheels) {
    kit->StartEngine();
    kit->SetClutch(1);  // pedal down
    kit->SetManualGear(1);
    kit->SetThrottle(0.4f);
    loop.StepFor(1.0f);
    // Throttle in first gear must not move the car while the pedal is down.
    EXPECT_NEAR(kit->SpeedKmh(), 0.0f, 0.5f);
    for (int i = 0; i <= 20; ++i) {  // release the pedal over 2 s
        // Goes from 1.0 at i = 0 through 0.5 at i = 10 to 0 at i = 20.
        kit->SetClutch(1.0f - i / 20.0f);
        loop.StepFor(0.1f);
    }
    loop.StepFor(2.0f);
    EXPECT_GT(kit->SpeedKmh(), 8.0f);
    // Fully engaged: the engine turns with the wheels.
    const float wheelRpm = vc->Wheels()[2].Get()->Rpm();
    // gearRatios[0] is first gear, so engine speed is wheel speed times that ratio times the final
    // drive.
    EXPECT_NEAR(kit->EngineRpm(), wheelRpm * vc->gearRatios[0] * vc->finalDrive, 150.0f);
}

TEST_F(VehicleModel, StandingInGearWithTheClutchUpDragsTheEngineDown) {
    kit->StartEngine();
    kit->SetHandbrake(1);
    kit->SetBrake(1);
    kit->SetManualGear(3);
    kit->SetClutch(0);
    loop.StepFor(0.5f);
    // The brakes hold the wheels and the engaged clutch ties the engine to them, so it falls well
    // below idle within half a second.
    EXPECT_LT(kit->EngineRpm(), vc->idleRpm - 200.0f);
}

TEST_F(VehicleModel, GearNumbersBeyondTheBoxAreTolerated) {
    kit->StartEngine();
    kit->SetManualGear(11);
    loop.StepFor(0.2f);
    // 11 ends at the top gear, 5, and -7 below at reverse, -1, while lastManualGear keeps the
    // number asked for.
    EXPECT_EQ(vc->CurrentGear(), 5);
    EXPECT_EQ(*kit->lastManualGear, 11);
    kit->SetManualGear(-7);
    loop.StepFor(0.2f);
    EXPECT_EQ(vc->CurrentGear(), -1);
}

TEST_F(VehicleModel, ParkHoldsTheCar) {
    vc->gearboxType = 1;
    vc->clutchType = 3;
    kit->StartEngine();
    kit->SetAutomaticMode(engine::AutomaticMode::P);
    kit->SetThrottle(1);
    loop.StepFor(2.0f);
    EXPECT_NEAR(kit->SpeedKmh(), 0.0f, 0.5f);
    // Park reports gear 0, so even full throttle does not reach the wheels.
    EXPECT_EQ(vc->CurrentGear(), 0);
}

}  // namespace
