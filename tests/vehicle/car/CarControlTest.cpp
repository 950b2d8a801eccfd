// A scene car driven through CarManager.UpdateCarState on the vehicle model.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "foundation/EventManager.h"
#include "foundation/RobotCommonHelper.h"
#include "foundation/TimerUtil.h"
#include "tests/engine/vehicle/TestCar.h"
#include "vehicle/car/CarManager.h"
#include "vehicle/car/CarStateChangeType.h"

using namespace qorvi::Car;
using qorvi::Manager::CarManager;
using qorvi::Manager::EventManager;

namespace {

// Drives a real car on the vehicle model through CarManager and checks three results: the car
// state, the last commands the toolkit received (its `last...` optionals) and the events, kept as
// text lines. The fixture builds ground, car and listeners, then lets the car settle; a test calls
// Init before anything that uses `kit` or `vc`. From there inputs go in by Send, which moves no
// time, or by Drive, which steps the loop one frame per update. CarManager, EventManager and
// TimerUtil are process-wide, so the destructor has to leave them empty for the next test.
constexpr float kFrame = 1.0f / 30.0f;

// Tries the types one by one, since the pointer form of any_cast gives null unless the held type
// matches exactly. A type not listed becomes "?": that is why LightsAndKeys expects
// "CarKeyEvent:?|true".
std::string Text(const std::any& a) {
    if (auto* s = std::any_cast<std::string>(&a)) return *s;
    if (auto* f = std::any_cast<float>(&a)) return RobotCommonHelper::FloatText(*f);
    if (auto* b = std::any_cast<bool>(&a)) return *b ? "true" : "false";
    if (auto* g = std::any_cast<GearsType>(&a)) return refl::EnumToString(*g);
    if (auto* st = std::any_cast<StartType>(&a)) return refl::EnumToString(*st);
    if (auto* l = std::any_cast<LightsType>(&a)) return refl::EnumToString(*l);
    return "?";
}

class CarRun : public testing::Test {
protected:
    // The listeners are registered before a test calls Init, so events raised while the manager
    // takes over the car are recorded too.
    CarRun() {
        engine::Log::SetStderr(false);
        testcar::Ground();
        car = testcar::Car();
        owner = engine::SceneObject::Create("listeners");
        // Covers the enum values 0 to 19 by number. An event added beyond 19 would not reach
        // `events` until this bound grows.
        for (int v = 0; v <= 19; ++v) {
            const auto type = static_cast<CarStateChangeType>(v);
            EventManager::Instance().Register(
                type,
                EventManager::OnEvent([this, name = refl::EnumToString(type)](const EventManager::Param& p) {
                    std::string line = name;
                    // The first argument follows a colon and the later ones a bar, as in
                    // "SteeringTurnEvent:0.2|108|0"; an event without arguments is just its name.
                    // Expected strings in the tests must follow this form exactly.
                    for (std::size_t i = 0; i < p.size(); ++i) line += (i ? "|" : ":") + Text(p[i]);
                    events.push_back(line);
                }),
                owner);
        }
        loop.StepFor(1.0f);  // settle on the suspension
    }
    ~CarRun() override {
        // A car left initialised would make the next test's Init refuse its own car. Some tests
        // have already disposed theirs, so this also runs as a second Dispose.
        CarManager::Instance().Dispose();
        qorvi::Util::TimerUtil::ClearAll();
    }

    // Sets just the transmission and leaves the rest of the config at its defaults. `kit` and `vc`
    // belong to the current `car`, so a test that swaps the car has to call this again.
    void Init(bool automatic) {
        CarConfigModel config;
        config.carInfo.isAutomatic = automatic;
        CarManager::Instance().Init(config, car);
        kit = car->GetComponent<engine::VehicleToolkit>();
        vc = car->GetComponent<engine::VehicleController>();
    }
    CarStateModel& State() { return CarManager::Instance().GetCurCarState(); }
    // Sends `in` every frame for `seconds`.
    void Drive(const CarInputModel& in, float seconds) {
        // The input goes in before the step, so the physics of a frame runs with that frame's
        // pedals. A duration that is no whole number of frames is rounded up.
        for (float t = 0; t < seconds; t += kFrame) {
            CarManager::Instance().UpdateCarState(in);
            loop.Step(kFrame);
        }
    }
    // One update with no loop step: whatever a test sees right after it came from the update
    // itself, not from a timer or the physics.
    void Send(const CarInputModel& in) { CarManager::Instance().UpdateCarState(in); }
    // The control smooths one step per change (0 -> v sends 0.24 v), so a
    // firm press comes from a pedal that moves on: v + 0.1, then v.
    void Press(CarInputModel& in, float v) {
        // For v = 0.6 the control gets 0.7 and then 0.6, two changes instead of one. `in` keeps v,
        // so a Drive that follows holds the pedal there.
        in.throttle = v + 0.1f;
        Send(in);
        in.throttle = v;
        Send(in);
    }
    // The events of the inputs (a body at rest still jitters on its springs,
    // which the speed check reports).
    std::vector<std::string> InputEvents() const {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (!e.starts_with("SpeedChangedEvent")) out.push_back(e);
        return out;
    }
    // Compares whole lines and looks through everything since the last clear. "StartEvent:false|"
    // therefore matches a stall with an empty reason, not one that names a reason.
    bool Saw(const std::string& line) const { return std::find(events.begin(), events.end(), line) != events.end(); }
    // Key at Start until the engine runs, then On.
    CarInputModel StartedEngine() {
        CarInputModel in;
        in.startType = StartType::Start;
        // Half a second outlasts the start delay, which is over by 0.25 s.
        Drive(in, 0.5f);
        in.startType = StartType::On;
        // Long enough for a manual car's throttle blip to end, so the tests begin with the
        // control's own throttle out of the way.
        Drive(in, 1.6f);
        return in;
    }

    // Declared first, so it exists before the constructor body builds the scene. The manual clock
    // moves only when a test steps it, which makes the timer checks repeatable.
    engine::Loop loop{engine::ManualClock{}};
    engine::SceneObject* car = nullptr;
    engine::SceneObject* owner = nullptr;
    engine::VehicleToolkit* kit = nullptr;
    engine::VehicleController* vc = nullptr;
    std::vector<std::string> events;
};

TEST_F(CarRun, StartRunsTheEngineAfterADelayAndAManualCarBlipsBeforeIdling) {
    Init(false);
    CarInputModel in;
    in.startType = StartType::Start;
    Send(in);
    EXPECT_TRUE(Saw("StartTypeEvent:Start"));
    // Brackets the delay from both sides: still off at 0.1 s, running at 0.25 s.
    loop.Step(0.1f);
    EXPECT_FALSE(kit->IsEngineStarted());
    loop.Step(0.15f);  // 0.25 s after the key
    EXPECT_TRUE(kit->IsEngineStarted());
    Send(in);
    EXPECT_TRUE(Saw("StartEvent:true|已点火"));
    EXPECT_TRUE(State().isEngineStarting);
    loop.StepFor(0.5f);
    EXPECT_GT(*kit->lastThrottle, 0.05f);  // rising towards 0.25
    EXPECT_LE(*kit->lastThrottle, 0.25f);
    // Now 1.6 s after the engine was seen running: the blip is over and the throttle is back at
    // zero.
    loop.StepFor(1.1f);
    EXPECT_FALSE(State().isEngineStarting);
    EXPECT_NEAR(*kit->lastThrottle, 0.0f, 1e-4f);
    loop.StepFor(1.0f);
    Send(in);
    EXPECT_NEAR(State().curEngineRpmSpeed, vc->idleRpm, 20.0f);
    EXPECT_TRUE(State().isEngineStarted);
}

TEST_F(CarRun, AutomaticCarDrivesInDAndBrakes) {
    Init(true);
    CarInputModel in = StartedEngine();
    EXPECT_FALSE(State().isEngineStarting);  // no blip on an automatic car
    in.gearsType = GearsType::D;
    in.throttle = 0.6f;
    Drive(in, 4.0f);
    EXPECT_EQ(*kit->lastAutomaticMode, engine::AutomaticMode::D);
    const float fast = State().CurCarSpeed();
    EXPECT_GT(fast, 15.0f);
    EXPECT_TRUE(State().IsRuning());
    in.throttle = 0;
    in.footBrake = 1;
    Drive(in, 3.0f);
    EXPECT_LT(State().CurCarSpeed(), 1.0f);
    // An automatic car is shifted through `lastAutomaticMode`; the manual gear optional must stay
    // unset for the whole run.
    EXPECT_FALSE(kit->lastManualGear.has_value());
}

TEST_F(CarRun, ManualReverseAndLaunchInFirst) {
    Init(false);
    CarInputModel in = StartedEngine();
    in.clutch = 1;
    in.gearsType = GearsType::ReverseGear;
    Drive(in, 0.3f);
    EXPECT_EQ(*kit->lastManualGear, -1);
    in.throttle = 0.5f;
    // Lets the clutch up over 21 steps of about 0.1 s, 0.05 at a time (i = 10 gives 0.5). A drop
    // of 0.3 in one update would stall the engine, as SuddenClutchReleaseStalls shows.
    for (int i = 0; i <= 20; ++i) {
        in.clutch = 1.0f - i / 20.0f;
        Drive(in, 0.1f);
    }
    Drive(in, 1.0f);
    EXPECT_LT(kit->SpeedKmh(), -3.0f);
    EXPECT_TRUE(State().isEngineStarted);

    // Brings the car to rest with the clutch down before first gear goes in, so neither the
    // reverse motion nor the shift can stall it.
    in.throttle = 0;
    in.clutch = 1;
    in.footBrake = 1;
    Drive(in, 3.0f);
    in.footBrake = 0;
    in.gearsType = GearsType::FirstGear;
    Drive(in, 0.3f);
    in.throttle = 0.5f;
    for (int i = 0; i <= 20; ++i) {
        in.clutch = 1.0f - i / 20.0f;
        Drive(in, 0.1f);
    }
    Drive(in, 1.0f);
    EXPECT_EQ(*kit->lastManualGear, 1);
    EXPECT_GT(State().curCarRawSpeed, 5.0f);
    EXPECT_TRUE(State().isEngineStarted);
}

TEST_F(CarRun, SuddenClutchReleaseStalls) {
    Init(false);
    CarInputModel in = StartedEngine();
    in.clutch = 0.9f;
    in.gearsType = GearsType::FirstGear;
    in.throttle = 0.3f;
    Drive(in, 0.3f);
    // From 0.9 to 0.6 in a single update. The stall comes from comparing two successive inputs, so
    // no loop step is needed before the checks.
    in.clutch = 0.6f;
    Send(in);
    EXPECT_TRUE(Saw("StartEvent:false|猛抬离合熄火"));
    EXPECT_FALSE(kit->IsEngineStarted());
}

TEST_F(CarRun, StartingInThirdStalls) {
    Init(false);
    CarInputModel in = StartedEngine();
    in.clutch = 1;
    in.gearsType = GearsType::ThirdGear;
    Drive(in, 0.3f);
    in.throttle = 0.1f;
    // Three drops of 0.15 stay below a sudden release, yet 0.55 is far enough for the clutch to
    // bite. What remains as a cause is the high gear at standstill.
    for (float pedal : {0.85f, 0.7f, 0.55f}) {  // no sudden release
        in.clutch = pedal;
        Send(in);
    }
    EXPECT_TRUE(Saw("StartEvent:false|高档起步熄火"));
    EXPECT_FALSE(Saw("StartEvent:false|猛抬离合熄火"));
    EXPECT_FALSE(kit->IsEngineStarted());
}

TEST_F(CarRun, ShiftingWhileMovingWithoutTheClutchStalls) {
    Init(false);
    CarInputModel in = StartedEngine();
    in.clutch = 1;
    in.gearsType = GearsType::FirstGear;
    Drive(in, 0.3f);
    Press(in, 0.6f);
    for (int i = 0; i <= 20; ++i) {
        in.clutch = 1.0f - i / 20.0f;
        Drive(in, 0.1f);
    }
    // The stall under test needs a moving car; without this the shift below would prove nothing.
    ASSERT_TRUE(State().IsRuning());
    in.gearsType = GearsType::SecondGear;
    // The pedal rises from 0 to 0.3, so this is no sudden release, and 0.3 still sends a clutch
    // value of 0: the shift counts as made without the clutch.
    in.clutch = 0.3f;
    Send(in);
    EXPECT_TRUE(Saw("StartEvent:false|行进中直接换挡导致车辆熄火"));
}

// An automatic's clutch pedal always reads 0, so only a manual car may stall
// on a shift while it moves.
TEST_F(CarRun, ShiftingAnAutomaticWhileMovingKeepsTheEngineRunning) {
    Init(true);
    CarInputModel in = StartedEngine();
    in.gearsType = GearsType::D;
    in.throttle = 0.6f;
    Drive(in, 3.0f);
    ASSERT_TRUE(State().IsRuning());
    // Two shifts in successive updates while moving; the half second after them gives a delayed
    // stall time to show.
    in.gearsType = GearsType::S;
    Send(in);
    in.gearsType = GearsType::M;
    Send(in);
    Drive(in, 0.5f);
    EXPECT_FALSE(Saw("StartEvent:false|行进中直接换挡导致车辆熄火"));
    EXPECT_TRUE(kit->IsEngineStarted());
    EXPECT_TRUE(State().isEngineStarted);
    EXPECT_EQ(*kit->lastAutomaticMode, engine::AutomaticMode::M);
}

TEST_F(CarRun, EngineDraggedBelowIdleStopsAfterTheStallWatch) {
    Init(false);
    CarInputModel in = StartedEngine();
    // Both brakes hold the car, so the engaging clutch pulls the engine down instead of moving
    // off. The release takes 0.125 per step, too little for the sudden-release stall.
    in.footBrake = 1;
    in.handBreak = 1;
    in.clutch = 1;
    in.gearsType = GearsType::FirstGear;
    Drive(in, 0.3f);
    for (int i = 0; i <= 8; ++i) {  // release slowly, held by the brakes
        in.clutch = 1.0f - i / 8.0f;
        Drive(in, 0.1f);
    }
    EXPECT_TRUE(qorvi::Util::TimerUtil::HasTimer(CarControl::StallRpmFlag));
    EXPECT_LT(State().curEngineRpmSpeed, vc->idleRpm - 200);
    // The watch tolerates low revs for a while: the engine still runs after 1 s more and is off by
    // 2.3 s.
    Drive(in, 1.0f);
    EXPECT_TRUE(kit->IsEngineStarted());
    Drive(in, 1.3f);
    EXPECT_FALSE(kit->IsEngineStarted());
    EXPECT_TRUE(Saw("StartEvent:false|"));
}

TEST_F(CarRun, ThrottleIsSmoothedAndScaled) {
    Init(false);
    CarInputModel in;
    in.startType = StartType::ACC;
    Send(in);
    in.throttle = 1;
    Send(in);
    // The toolkit gets the smoothed 0.24 for a step from 0 to 1, while the state and the event
    // carry the raw pedal, new value first and old value second.
    EXPECT_NEAR(*kit->lastThrottle, 0.24f, 1e-6f);
    EXPECT_FLOAT_EQ(State().throttle, 1.0f);
    EXPECT_TRUE(Saw("ThrottleEvent:1|0"));
}

TEST_F(CarRun, PrecisionClampingAndTheClutchBand) {
    Init(false);
    CarManager::Instance().SetStateCallBackPrecision(0.9f);
    CarInputModel in;
    in.steering = 0.05f;
    // At precision 0.9 a change of 0.05 is too small to pass on. It isn't stored either: the event
    // below still gives 0 as the previous steering.
    Send(in);
    EXPECT_FALSE(kit->lastSteering.has_value());
    in.steering = 0.2f;
    Send(in);
    EXPECT_FLOAT_EQ(*kit->lastSteering, 0.2f);
    EXPECT_TRUE(Saw("SteeringTurnEvent:0.2|108|0"));
    CarManager::Instance().SetStateCallBackPrecision(1);
    // Steering is clamped from 1.5 to 1. The throttle of -0.3 is clamped to 0, which equals the
    // current value, so no throttle command goes out.
    in.steering = 1.5f;
    in.throttle = -0.3f;
    Send(in);
    EXPECT_FLOAT_EQ(*kit->lastSteering, 1.0f);
    EXPECT_FLOAT_EQ(State().steering, 1.0f);
    EXPECT_FALSE(kit->lastThrottle.has_value());
    // Pedal and resulting clutch command: 0.3 already sends 0, 0.8 already sends 1, and the
    // midpoint 0.55 sends 0.5.
    const std::pair<float, float> band[] = {{0.55f, 0.5f}, {0.3f, 0.0f}, {0.8f, 1.0f}};
    for (const auto& [pedal, sent] : band) {
        in.clutch = pedal;
        Send(in);
        EXPECT_NEAR(*kit->lastClutch, sent, 1e-5f) << pedal;
    }
}

TEST_F(CarRun, IdenticalUpdatesAreQuiet) {
    Init(false);
    CarInputModel in;
    in.startType = StartType::ACC;
    in.steering = 0.3f;
    in.isSafetyBelt = true;
    in.operationLightArr = std::vector<bool>{false, true, false, false, false, false, false, false, false, false};
    Send(in);
    // Makes sure the first update did raise events, or the silence after the second would mean
    // nothing.
    EXPECT_FALSE(InputEvents().empty());
    events.clear();
    Send(in);
    EXPECT_TRUE(InputEvents().empty());
}

TEST_F(CarRun, IgnitionOffKeepsTheAutomaticTransmission) {
    Init(true);
    CarInputModel in = StartedEngine();
    in.gearsType = GearsType::D;
    in.throttle = 0.4f;
    Drive(in, 1.0f);
    in = CarInputModel{};
    Send(in);
    EXPECT_FALSE(kit->IsEngineStarted());
    EXPECT_EQ(State().startType, StartType::None);
    EXPECT_EQ(State().gearsType, GearsType::None);
    EXPECT_FLOAT_EQ(State().throttle, 0.0f);
    EXPECT_TRUE(State().isAutomatic);
    // Emptied so that the check below can only pass on a mode sent by the next update.
    kit->lastAutomaticMode.reset();
    // With the key still off, reverse must arrive as mode R. Had the reset dropped `isAutomatic`,
    // it would go out as a manual gear.
    in.gearsType = GearsType::ReverseGear;
    Send(in);
    EXPECT_EQ(*kit->lastAutomaticMode, engine::AutomaticMode::R);
    EXPECT_FALSE(kit->lastManualGear.has_value());
}

TEST_F(CarRun, DisposedCarWithPendingTimers) {
    Init(false);
    CarInputModel in;
    in.startType = StartType::Start;
    Send(in);  // engine start pending
    CarManager::Instance().Dispose();
    loop.StepFor(1.0f);
    EXPECT_FALSE(CarManager::Instance().IsInited());
    EXPECT_EQ(qorvi::Util::TimerUtil::Count(), 0u);

    // A second car under its own name, settled like the first; Init then replaces `kit` and `vc`,
    // which still point at the disposed car's components.
    car = testcar::Car("Car2");
    loop.StepFor(0.5f);
    Init(false);
    Send(in);
    loop.StepFor(0.5f);  // the blip runs
    ASSERT_TRUE(State().isEngineStarting);
    CarManager::Instance().Dispose();
    EXPECT_EQ(qorvi::Util::TimerUtil::Count(), 0u);
    loop.StepFor(2.0f);  // nothing reaches the destroyed car
    engine::LogCapture log;
    // Without a car an update is logged and dropped, whereas asking for the state throws, as there
    // is no state to return a reference to.
    CarManager::Instance().UpdateCarState(in);
    EXPECT_TRUE(log.Contains("车辆未初始化"));
    EXPECT_THROW(CarManager::Instance().GetCurCarState(), std::logic_error);
}

TEST_F(CarRun, DisposeDuringTheStallWatch) {
    Init(false);
    CarInputModel in = StartedEngine();
    in.footBrake = 1;
    in.handBreak = 1;
    in.clutch = 1;
    in.gearsType = GearsType::FirstGear;
    Drive(in, 0.3f);
    for (int i = 0; i <= 8; ++i) {
        in.clutch = 1.0f - i / 8.0f;
        Drive(in, 0.1f);
    }
    ASSERT_TRUE(qorvi::Util::TimerUtil::HasTimer(CarControl::StallRpmFlag));
    CarManager::Instance().Dispose();
    EXPECT_FALSE(qorvi::Util::TimerUtil::HasTimer(CarControl::StallRpmFlag));
    // Longer than the stall watch takes to stop an engine, so a callback that survived Dispose
    // would fire here.
    loop.StepFor(3.0f);
}

TEST_F(CarRun, LightsAndKeys) {
    Init(false);
    engine::LogCapture log;
    CarInputModel in;
    in.startType = StartType::On;
    // One entry more than the 10 lights and 5 keys the control takes. Such an array is refused as
    // a whole, so entry 0 keeps its initial true.
    in.operationLightArr = std::vector<bool>(11, true);
    in.keyTypeArr = std::vector<bool>(6, true);
    Send(in);
    EXPECT_TRUE(log.Contains("light array of 11 entries refused"));
    EXPECT_TRUE(log.Contains("key array of 6 entries refused"));
    EXPECT_TRUE(State().operationLightArr[0]);
    in.operationLightArr = std::vector<bool>{false, false, false, false, true, false, true, false, false, false};
    in.keyTypeArr = std::vector<bool>{false, false, true, false, false};
    events.clear();
    Send(in);
    // Entry 4 is the low beam and entry 6 the outline lamp. Entry 0 goes from true to false in the
    // same update without an event of its own.
    EXPECT_EQ(InputEvents(), (std::vector<std::string>{"OperationLightEvent:LowBeam|true", "OperationLightEvent:OutLineLamp|true",
                                                "CarKeyEvent:?|true"}));
    EXPECT_EQ(State().CurOperationHeaderLightType(), HeaderLightType::LowBeam);
    EXPECT_FALSE(State().operationLightArr[0]);
    in.operationLightArr = std::vector<bool>(10, false);
    Send(in);
    // All lights off is stored as the fresh pattern, with entry 0 set, not as ten false values.
    EXPECT_EQ(State().operationLightArr, CarStateModel::FreshLights());
    EXPECT_EQ(State().curOperationHeaderLightPair, std::make_pair(HeaderLightType::None, true));
    EXPECT_EQ(State().curOperationTurnLightPair, std::make_pair(TurnLightType::None, true));
}

TEST_F(CarRun, WipersAndHornOnlyWithTheKeyOn) {
    Init(false);
    CarInputModel in;
    in.startType = StartType::Start;
    in.windshieldWiperType = WindshieldWiperType::Low;
    in.isCarHornOpen = true;
    Send(in);
    EXPECT_FALSE(Saw("WindshieldWiperEvent:?"));
    EXPECT_EQ(State().windshieldWiperType, WindshieldWiperType::None);
    // The same wiper and horn values take effect now because the update at Start did not store
    // them; otherwise they would count as unchanged.
    in.startType = StartType::On;
    Send(in);
    EXPECT_EQ(State().windshieldWiperType, WindshieldWiperType::Low);
    EXPECT_TRUE(State().isCarHornOpen);
}

TEST_F(CarRun, StateByName) {
    Init(false);
    CarInputModel in;
    in.throttle = 0.5f;
    Send(in);
    auto& m = CarManager::Instance();
    // Names are matched without regard to case. The any_cast also checks the type, since it throws
    // if the value is held as something other than float.
    EXPECT_FLOAT_EQ(std::any_cast<float>(m.GetCurCarStateByVariableName("throttle")), 0.5f);
    EXPECT_FLOAT_EQ(std::any_cast<float>(m.GetCurCarStateByVariableName("Throttle")), 0.5f);
    EXPECT_FLOAT_EQ(std::any_cast<float>(m.GetCurCarStateByVariableName("THROTTLE")), 0.5f);
    EXPECT_EQ(std::any_cast<TransmissionType>(m.GetCurCarStateByVariableName("transmissionType")),
              TransmissionType::Manual);
    EXPECT_FALSE(m.GetCurCarStateByVariableName("speed").has_value());
    EXPECT_TRUE(m.CheckCarIntegrity());
}

TEST_F(CarRun, InitTwiceIsRefusedAndBadJsonRaises) {
    Init(false);
    engine::LogCapture log;
    CarManager::Instance().Init(CarConfigModel{}, car);
    EXPECT_TRUE(log.Contains("已经初始化过车辆信息, 请勿再次初始化"));
    // Needed before the next Init, which would otherwise be refused for the existing car before
    // the text mattered.
    CarManager::Instance().Dispose();
    EXPECT_THROW(CarManager::Instance().Init("{not json", car), std::exception);
    EXPECT_FALSE(CarManager::Instance().IsInited());
}

}  // namespace
