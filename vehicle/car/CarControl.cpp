/*
 * Turns driver input into car state, toolkit commands, model changes and events. UpdateCarState
 * first reads the engine back from the toolkit, then applies ignition, gear, pedals and switches,
 * comparing each with _carStateModel so that a held control is not reported again. Engine start
 * and stall run across frames on timers and a delayed call, which check life_ before using the
 * object. The ignition position gates several switches, and turning it off rebuilds the state and
 * cancels a start in progress.
 */
#include "vehicle/car/CarControl.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <random>

#include "engine/app/Log.h"
#include "engine/physics/WheelCollider.h"
#include "engine/vehicle/VehicleAudio.h"
#include "foundation/EventManager.h"
#include "foundation/LifecycleEventListener.h"
#include "foundation/RobotCommonHelper.h"
#include "vehicle/car/CarStateChangeType.h"

namespace qorvi::Car {

namespace {

using qorvi::Manager::EventManager;
using qorvi::Util::LifecycleEventListener;
using qorvi::Util::TimerUtil;

void Raise(CarStateChangeType type, EventManager::Param param) { EventManager::Instance().Send(type, param); }

std::string Flag(bool v) { return v ? "True" : "False"; }
std::string Num(float v) { return RobotCommonHelper::FloatText(v); }

// Draws points in a cube and rejects those outside the sphere: (0.9, 0.9, 0.9) has squared length
// 2.43 and is drawn again, and about half the draws pass. The fixed seed makes the sequence the
// same on each run.
engine::Vector3 RandomInsideUnitSphere() {
    static std::mt19937 rng(12345);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (;;) {
        engine::Vector3 p{d(rng), d(rng), d(rng)};
        if (p.SqrMagnitude() <= 1.0f) return p;
    }
}

constexpr std::size_t kLights = CarStateModel::kLightCount;
constexpr std::size_t kKeys = CarStateModel::kKeyCount;

}  // namespace

// The object and its components may be missing: what depends on them is skipped, while the model
// and the state are still set up.
CarControl::CarControl(const CarConfigModel& config, engine::SceneObject* go)
    : _gameObject(go), _carConfigModel(config) {
    _clutchSection = config.carInfo.ClutchSection();
    if (go) {
        _vehicleToolkit = go->GetComponent<engine::VehicleToolkit>();
        _vehicleController = go->GetComponent<engine::VehicleController>();
        _carRigidbody = go->GetComponent<engine::Rigidbody>();
        if (engine::Transform* head = go->GetTransform()->FindDeep("DriverHead")) {
            _driverHead = head;
            // The head's resting place is kept because EngineState shakes it and has to put it
            // back.
            _originDriverHeadPos = head->LocalPosition();
        }
    }
    if (engine::VehicleController* vc = _vehicleController.Get()) {
        const CarEngineJsonStruct& e = config.carEngineInfo;
        vc->driveType = static_cast<int>(e.driveType);
        // A zero or negative number in the configuration counts as not given and leaves the
        // controller's own setting. The drive type has no such test and is copied as it is.
        if (e.maxTorque > 0) vc->maxTorque = e.maxTorque;
        if (e.maxEngineRpmSpeed > 0) vc->maxRpm = e.maxEngineRpmSpeed;
        if (e.brakeTorque > 0) vc->brakeTorque = vc->handbrakeTorque = e.brakeTorque;
        if (e.maxAngle > 0) vc->maxSteerAngle = e.maxAngle;
    }
    _carModel = std::make_unique<CarModel>(go, config);
    SetCarTransmissionType(config.carInfo.isAutomatic);
}

CarControl::~CarControl() { Dispose(); }

void CarControl::Dispose() {
    CancelStartTimers();
    if (TimerUtil::HasTimer(StallRpmFlag)) TimerUtil::DelTimer(StallRpmFlag);
}

// Stops both stages of a start: the delayed call that has not fired yet and the throttle blip that
// follows it.
void CarControl::CancelStartTimers() {
    for (const auto& t : _blipTimers)
        if (t && !t->IsFinish()) TimerUtil::DelTimer(t);
    _blipTimers.clear();
    // The cancelled timers would have cleared this flag at their end. Left set, it would keep
    // EngineState from detecting a stall.
    _carStateModel.isEngineStarting = false;
    CancelPendingStart();
}

// The flag keeps CancelInvoke from being called on the object's listener when this class has
// nothing waiting there.
void CarControl::CancelPendingStart() {
    if (_startPending) {
        if (engine::SceneObject* go = _gameObject.Get()) LifecycleEventListener::Get(go)->CancelInvoke();
        _startPending = false;
    }
}

void CarControl::ShowLog(const std::string& text) const {
    if (_isShowLog) engine::Log::Info(text);
}

// A precision of 0.99, for example, means that a change has to exceed 0.01. The comparison is with
// the last accepted value, not the last input, so a slow drift adds up until it passes the
// threshold.
bool CarControl::Changed(float state, float input) const { return std::fabs(state - input) > 1 - callBackPrecision; }

bool CarControl::KeyOn() const {
    return _carStateModel.startType == StartType::ACC || _carStateModel.startType == StartType::On;
}

// The order matters. Ignition comes before the lights, wiper and horn because KeyOn gates them.
// The gear comes before the clutch, so a shift is judged by the pedal position accepted in an
// earlier frame, while Clutch sees this frame's throttle. The input is stored even when the car
// sleeps, but nothing is applied.
void CarControl::UpdateCarState(const CarInputModel& input, bool isShowLog) {
    _carInputModel = input;
    _isShowLog = isShowLog;
    if (_isSleep) return;
    EngineState();
    StartType(input.startType);
    SafetyBelt(input.isSafetyBelt);
    ShiftGears(input.gearsType);
    Steering(std::clamp(input.steering, -1.0f, 1.0f));
    Throttle(std::clamp(input.throttle, 0.0f, 1.0f));
    Clutch(std::clamp(input.clutch, 0.0f, 1.0f));
    FootBrake(std::clamp(input.footBrake, 0.0f, 1.0f));
    HandBrake(std::clamp(input.handBreak, 0.0f, 1.0f));
    OperationLight(input.operationLightArr);
    LookDirection(input.lookDirectionType);
    WindshieldWiper(input.windshieldWiperType);
    CarDoorLock(input.isCarDoorLock);
    CarHorn(input.isCarHornOpen);
    CarSeat(input.carSeatValue);
    KeyChange(input.keyTypeArr);
}

void CarControl::EngineState() {
    engine::VehicleToolkit* kit = _vehicleToolkit.Get();
    engine::Rigidbody* body = _carRigidbody.Get();
    if (!kit || !body) return;
    CarStateModel& s = _carStateModel;
    // The body's velocity is in metres per second, so 10 becomes 36 km/h. Small wobbles below the
    // threshold raise no event.
    if (std::fabs(s.curCarRawSpeed - 3.6f * body->velocity.Magnitude()) > 1 - callBackPrecision) {
        s.curCarRawSpeed = kit->SpeedKmh();
        Raise(CarStateChangeType::SpeedChangedEvent, {s.CurCarSpeed()});
    }
    const float rpm = kit->EngineRpm();
    s.curEngineRpmSpeed = rpm > 0 ? rpm : 0.0f;
    _carModel->SetDial(s);
    // Catches an engine that the toolkit started or stopped by itself, including the stall timer
    // below. No reason is known here, so a stop is reported with an empty text.
    if (kit->IsEngineStarted() != s.isEngineStarted) GetStartState(kit->IsEngineStarted(), "");

    const float idle = _vehicleController.Get() ? _vehicleController.Get()->idleRpm : 0.0f;
    // d reaches 10 at idle and falls by one for each rpm below it. With idle 800 and 795 rpm, d is
    // 5: the head shakes within 0.001 and the stored speed drops by 500 to 295. That is under 600,
    // so the stall countdown starts. At 799 rpm the stored speed is 699 and a running countdown is
    // dropped.
    const float d = s.curEngineRpmSpeed - (idle - 10);
    if (d < 10 && s.isEngineStarted && !s.isEngineStarting) {
        if (auto* head = _driverHead.Get()) head->SetLocalPosition(RandomInsideUnitSphere() * ((1 - d / 10) * 0.002f));
        s.curEngineRpmSpeed -= 100 * (10 - d);
        if (s.curEngineRpmSpeed < idle - 200) {
            // Checked on each frame, so the two seconds run on from the first low reading instead
            // of starting over.
            if (!TimerUtil::HasTimer(StallRpmFlag)) {
                TimerUtil::AddTimer(2.0f, StallRpmFlag, false, true)
                    ->OnCompleted([life = std::weak_ptr<int>(life_), this] {
                        // The callback holds a bare this, which is valid only as long as life_ is.
                        // The weak pointer ends the call if the control has gone.
                        if (!life.lock()) return;
                        // Only the toolkit is stopped here; the next EngineState notices the
                        // difference and updates the state and raises the event.
                        if (auto* k = _vehicleToolkit.Get()) k->StopEngine();
                    });
            }
        } else if (TimerUtil::HasTimer(StallRpmFlag)) {
            TimerUtil::DelTimer(StallRpmFlag);
        }
    } else {
        // The engine is off, being started or at idle speed again, so the shake and the countdown
        // both end.
        if (auto* head = _driverHead.Get()) head->SetLocalPosition(_originDriverHeadPos);
        if (TimerUtil::HasTimer(StallRpmFlag)) TimerUtil::DelTimer(StallRpmFlag);
    }
}

// Records a new running state and announces it; nothing is returned. The description is used only
// for a stop, and a repeated state is ignored, so each start or stop gives one event.
void CarControl::GetStartState(bool isStart, const std::string& describe) {
    if (isStart == _carStateModel.isEngineStarted) return;
    _carStateModel.isEngineStarted = isStart;
    _carModel->SetStart(isStart);
    Raise(CarStateChangeType::StartEvent, {isStart, std::string(isStart ? "已点火" : describe)});
    ShowLog(std::string("发动 : ") + (isStart ? "已点火" : "已关火"));
}

// The state is updated right here so that the given reason goes out with the event. Left to
// EngineState, the stop would be reported with an empty text.
void CarControl::StopEngine(const std::string& reason) {
    if (auto* kit = _vehicleToolkit.Get()) kit->StopEngine();
    GetStartState(false, reason);
}

// Acts only when the key moves. The new position is stored first, so the log and the event at the
// end report it, except that turning the key off replaces the whole state in between.
void CarControl::StartType(qorvi::Car::StartType step) {
    if (step == _carStateModel.startType) return;
    _carStateModel.startType = step;
    engine::VehicleController* vc = _vehicleController.Get();
    switch (step) {
        case StartType::ACC:
        case StartType::On:
            if (vc) vc->SetValue(engine::VehicleController::kInputChannel, engine::VehicleController::kKeyEntry, 0);
            _carModel->SetStartType(StartType::ACC);
            // Turning the key back before the 0.2 s have passed withdraws the start.
            CancelPendingStart();
            break;
        case StartType::Start:
            // The engine is not started twice, but the key position is still logged and announced.
            if (_carStateModel.isEngineStarted) break;
            _carModel->SetStartType(StartType::Start);
            if (engine::SceneObject* go = _gameObject.Get()) {
                auto* listener = LifecycleEventListener::Get(go);
                // Drops an earlier delayed start, so turning the key again restarts the 0.2 s
                // instead of queueing a second call.
                listener->CancelInvoke();
                _startPending = true;
                listener->Invoke([life = std::weak_ptr<int>(life_), this] {
                    if (life.lock()) EngineStart();
                }, 0.2f);
            }
            break;
        case StartType::None: {
            if (vc) vc->SetValue(engine::VehicleController::kInputChannel, engine::VehicleController::kKeyEntry, -1);
            _carModel->SetStartType(StartType::None);
            // Must come before the reset: a fresh state would already say the engine is off, and
            // no stop event would be raised.
            GetStartState(false, "已关火");
            // Forgets all accepted inputs, so controls that are still held count as changes in the
            // same update and are sent again.
            _carStateModel = CarStateModel{};
            // The transmission is the car's, not part of the ignition state.
            _carStateModel.isAutomatic = _carConfigModel.carInfo.isAutomatic;
            CancelStartTimers();
            break;
        }
    }
    ShowLog("汽车点火过程状态 : " + refl::EnumToString(_carStateModel.startType));
    Raise(CarStateChangeType::StartTypeEvent, {_carStateModel.startType});
}

// Runs 0.2 s after the key turn, so it looks at the toolkit again in case the engine has started
// meanwhile.
void CarControl::EngineStart() {
    _startPending = false;
    engine::VehicleToolkit* kit = _vehicleToolkit.Get();
    if (!kit || kit->IsEngineStarted()) return;
    kit->StartEngine();
    // An automatic needs no blip, and a driver already giving a tenth of throttle or more supplies
    // it, so the timers would only fight the pedal.
    if (_carConfigModel.carInfo.isAutomatic || _carInputModel.throttle >= 0.1f) return;
    // A manual engine catches with a short blip of throttle.
    _carStateModel.isEngineStarting = true;
    std::weak_ptr<int> life = life_;
    auto up = TimerUtil::AddTimer(1.0f, "", false, true);
    _blipTimers.push_back(up);
    up->OnUpdated([life, this](float p) {
        if (!life.lock()) return;
        // The blip peaks at a quarter of full throttle; halfway up, p = 0.5 sends 0.125. It goes
        // straight to the toolkit, so the stored pedal value stays the driver's.
        if (auto* k = _vehicleToolkit.Get()) k->SetThrottle(p * 0.25f);
    });
    up->OnCompleted([life, this] {
        if (!life.lock()) return;
        auto down = TimerUtil::AddTimer(0.5f, "", false, true);
        // Kept in the same list as the first timer, so CancelStartTimers also reaches the falling
        // half of the blip.
        _blipTimers.push_back(down);
        down->OnUpdated([life, this](float p) {
            if (!life.lock()) return;
            if (auto* k = _vehicleToolkit.Get()) k->SetThrottle((1 - p) * 0.25f);
        });
        down->OnCompleted([life, this] {
            if (life.lock()) _carStateModel.isEngineStarting = false;
        });
    });
}

// Reconfigures the controller only when the type differs from the stored one. The gearbox type,
// one settings value and the clutch type change together, and an automatic is also put in D
// without changing gearsType.
void CarControl::SetCarTransmissionType(bool isAutomatic) {
    if (_carStateModel.isAutomatic == isAutomatic) return;
    _carStateModel.isAutomatic = isAutomatic;
    if (engine::VehicleController* vc = _vehicleController.Get()) {
        using VC = engine::VehicleController;
        if (isAutomatic) {
            vc->gearboxType = 1;
            vc->SetValue(VC::kSettingsChannel, 2, 0);
            vc->SetValue(VC::kInputChannel, VC::kAutomaticGearEntry, static_cast<float>(engine::AutomaticMode::D));
            vc->clutchType = 3;
        } else {
            vc->gearboxType = 0;
            vc->SetValue(VC::kSettingsChannel, 2, 2);
            vc->clutchType = 1;
        }
    }
    ShowLog(std::string("当前车型 : ") + (isAutomatic ? "自" : "手") + "动挡");
}

void CarControl::SafetyBelt(bool isSafetyBelt) {
    if (isSafetyBelt == _carStateModel.isSafetyBelt) return;
    _carStateModel.isSafetyBelt = isSafetyBelt;
    _carModel->SetSafetyBelt(isSafetyBelt);
    Raise(CarStateChangeType::SafetyBeltEvent, {isSafetyBelt});
    ShowLog("是否系安全带 : " + Flag(isSafetyBelt));
}

// A change of gear is stored and announced even if it then stalls the car, so ShiftGearsEvent
// comes before the stop event. The stall test allows 0.2 below the upper clutch point: with that
// point at 0.7, shifting while moving with the clutch under 0.5 stops the engine. Shifting to
// neutral does not.
void CarControl::ShiftGears(GearsType gear) {
    CarStateModel& s = _carStateModel;
    if (gear == s.gearsType) return;
    s.gearsType = gear;
    if (engine::VehicleToolkit* kit = _vehicleToolkit.Get()) {
        if (s.GetTransmissionType() == TransmissionType::Automatic) {
            switch (gear) {
                case GearsType::None: kit->SetAutomaticMode(engine::AutomaticMode::N); break;
                case GearsType::ReverseGear: kit->SetAutomaticMode(engine::AutomaticMode::R); break;
                case GearsType::D:
                // S has no mode of its own here and drives as D.
                case GearsType::S: kit->SetAutomaticMode(engine::AutomaticMode::D); break;
                case GearsType::P: kit->SetAutomaticMode(engine::AutomaticMode::P); break;
                case GearsType::M: kit->SetAutomaticMode(engine::AutomaticMode::M); break;
                // Other gears send the toolkit nothing, though the state and the event still
                // follow the lever.
                default: break;
            }
        } else {
            // Forward gears use the enumerator's own number, so reordering GearsType would change
            // which gear is engaged.
            kit->SetManualGear(gear == GearsType::ReverseGear ? -1 : static_cast<int>(gear));
        }
    }
    Raise(CarStateChangeType::ShiftGearsEvent, {gear});
    // Only a manual car stalls on a shift without the clutch.
    if (!s.isAutomatic && s.IsRuning() && s.clutch < _clutchSection.y - 0.2f && gear != GearsType::None &&
        s.isEngineStarted)
        StopEngine("行进中直接换挡导致车辆熄火");
    ShowLog("换挡 : " + refl::EnumToString(gear));
}

// The event carries the normalized value, the matching wheel angle and the previous value, so a
// listener can tell which way the wheel moved.
void CarControl::Steering(float steering) {
    CarStateModel& s = _carStateModel;
    if (!Changed(s.steering, steering)) return;
    const float old = s.steering;
    s.steering = steering;
    if (auto* kit = _vehicleToolkit.Get()) kit->SetSteering(steering);
    Raise(CarStateChangeType::SteeringTurnEvent, {steering, GetSteeringAngle(steering), old});
    ShowLog("方向盘 : " + Num(steering));
}

void CarControl::Throttle(float throttle) {
    CarStateModel& s = _carStateModel;
    if (!Changed(s.throttle, throttle)) return;
    const float old = s.throttle;
    s.throttle = throttle;
    // Sends the old value plus a fifth of the step, scaled by 1.2: going from 0.5 to 1 sends (0.5
    // + 0.1) * 1.2 = 0.72. Near full travel the result can exceed 1, as with 0.9 to 1, which sends
    // 1.104.
    if (auto* kit = _vehicleToolkit.Get()) kit->SetThrottle((old + (throttle - old) * 0.2f) * 1.2f);
    Raise(CarStateChangeType::ThrottleEvent, {throttle, old});
    ShowLog("油门 : " + Num(throttle));
}

// Maps the pedal to the toolkit's clutch value and then checks two ways of stalling. A stall's
// stop event goes out before the ClutchEvent for the same movement.
void CarControl::Clutch(float clutch) {
    CarStateModel& s = _carStateModel;
    if (!Changed(s.clutch, clutch)) return;
    const float old = s.clutch;
    s.clutch = clutch;
    // Only the section from x to y has an effect. With 0.3 and 0.7, a pedal at 0.5 sends 0.5, one
    // at 0.2 sends 0 and one at 0.8 sends 1. When x equals y, a pedal exactly there sends 1, which
    // avoids dividing by zero.
    const float x = _clutchSection.x, y = _clutchSection.y;
    float sent = 0;
    if (clutch > y) sent = 1;
    else if (clutch >= x) sent = y > x ? (clutch - x) / (y - x) : 1.0f;
    if (auto* kit = _vehicleToolkit.Get()) kit->SetClutch(sent);
    // Judges the movement in one update: from 0.8 to 0.5 is a drop of 0.3 and stalls a nearly
    // standing car in gear under light throttle, while the same travel spread over several updates
    // does not.
    if (clutch - old < -0.2f && s.throttle < 0.5f && s.gearsType != GearsType::None && s.CurCarSpeed() < 1)
        StopEngine("猛抬离合熄火");
    // Third gear and up cannot pull the car away below 10 km/h, so here the clutch position alone
    // decides, however slowly it was released.
    const bool highGear = s.gearsType == GearsType::ThirdGear || s.gearsType == GearsType::FourthGear ||
                          s.gearsType == GearsType::FifthGear;
    if (highGear && s.CurCarSpeed() < 10 && clutch < _carConfigModel.carInfo.ClutchSection().y && s.throttle < 0.2f)
        StopEngine("高档起步熄火");
    Raise(CarStateChangeType::ClutchEvent, {clutch});
    ShowLog("离合 : " + Num(clutch));
}

void CarControl::FootBrake(float footBrake) {
    CarStateModel& s = _carStateModel;
    if (!Changed(s.footBrake, footBrake)) return;
    const float old = s.footBrake;
    s.footBrake = footBrake;
    if (auto* kit = _vehicleToolkit.Get()) kit->SetBrake(footBrake);
    Raise(CarStateChangeType::FootBrakeEvent, {footBrake, old});
    ShowLog("脚刹 : " + Num(footBrake));
}

void CarControl::HandBrake(float handBreak) {
    CarStateModel& s = _carStateModel;
    if (!Changed(s.handBreak, handBreak)) return;
    s.handBreak = handBreak;
    if (auto* kit = _vehicleToolkit.Get()) kit->SetHandbrake(handBreak);
    Raise(CarStateChangeType::HandBrakeEvent, {handBreak});
    ShowLog("手刹 : " + Num(handBreak));
}

// No array means the lights are not part of this input. Too long an array is refused whole, before
// any entry is applied, as its indexes would run past the stored one. A shorter one is compared
// only as far as it goes, and slot 0 is skipped because it is not a lamp.
void CarControl::OperationLight(const std::optional<std::vector<bool>>& given) {
    if (!given) return;
    const std::vector<bool>& arr = *given;
    if (arr.size() > kLights) {
        engine::Log::Warning("灯光操作 : light array of " + std::to_string(arr.size()) + " entries refused (at most " +
                             std::to_string(kLights) + ")");
        return;
    }
    CarStateModel& s = _carStateModel;
    for (std::size_t i = 1; i < arr.size(); ++i) {
        if (arr[i] == s.operationLightArr[i]) continue;
        const auto light = static_cast<LightsType>(i);
        const bool on = arr[i];
        // Hazard lights work without the ignition, so they are handled before the KeyOn test. They
        // change the state and the model but raise no event.
        if (light == LightsType::HazardLights) {
            s.operationLightArr[i] = on;
            s.curOperationTurnLightPair = {TurnLightType::HazardLights, on};
            _carModel->SetLightIsOn(light, on);
            continue;
        }
        // With the key at Start neither branch runs. The stored value stays different from the
        // input, so the change is picked up once the key is back at ACC or On.
        if (KeyOn()) {
            // Any light here that is not a turn signal is looked up in HeaderLightType by its
            // name, so it needs an enumerator spelled the same there.
            s.operationLightArr[i] = on;
            if (light == LightsType::TurnLeftSignal) s.curOperationTurnLightPair = {TurnLightType::TurnLeftSignal, on};
            else if (light == LightsType::TurnRightSignal)
                s.curOperationTurnLightPair = {TurnLightType::TurnRightSignal, on};
            else s.curOperationHeaderLightPair = {*refl::EnumParse<HeaderLightType>(refl::EnumToString(light)), on};
            // Read after the new value is stored, so both flags already include the change being
            // handled.
            const bool lowOn = s.operationLightArr[static_cast<std::size_t>(LightsType::LowBeam)];
            const bool highOn = s.operationLightArr[static_cast<std::size_t>(LightsType::HighBeam)];
            // High beam shines only together with low beam. Asked for first, it is just remembered
            // and comes on when low beam does. Switching low beam off darkens both but keeps the
            // stored high-beam request.
            if (light == LightsType::HighBeam) {
                if (lowOn) _carModel->SetLightIsOn(light, on);
            } else if (light == LightsType::LowBeam) {
                _carModel->SetLightIsOn(light, on);
                if (!on) _carModel->SetLightIsOn(LightsType::HighBeam, false);
                else if (highOn) _carModel->SetLightIsOn(LightsType::HighBeam, true);
            } else {
                _carModel->SetLightIsOn(light, on);
            }
            const bool turn = light == LightsType::TurnLeftSignal || light == LightsType::TurnRightSignal;
            Raise(turn ? CarStateChangeType::TurnLightEvent : CarStateChangeType::OperationLightEvent, {light, on});
            ShowLog((turn ? "方向灯 : " : "灯光操作 : ") + refl::EnumToString(light) + " : " + Flag(on));
        } else if (s.startType == StartType::None) {
            _carModel->SetLightIsOn(light, false);
        }
    }
    // Slot 0 is left out of the test, so an empty or one-entry array also counts as all off and
    // resets the stored lights and both current pairs.
    bool anyOn = false;
    for (std::size_t i = 1; i < arr.size(); ++i) anyOn = anyOn || arr[i];
    if (!anyOn) {
        s.operationLightArr = CarStateModel::FreshLights();
        s.curOperationTurnLightPair = {TurnLightType::None, true};
        s.curOperationHeaderLightPair = {HeaderLightType::None, true};
    } else {
        s.operationLightArr[0] = false;
    }
    _carModel->SetLightHandler(arr);
}

// Needs no ignition, unlike the wiper and the horn.
void CarControl::LookDirection(LookDirectionType type) {
    if (type == _carStateModel.lookDirectionType) return;
    _carStateModel.lookDirectionType = type;
    Raise(CarStateChangeType::LeftOrRightLookEvent, {type});
    ShowLog("左右看 : " + refl::EnumToString(type));
}

// A request made without the ignition is not stored, so a switch left on takes effect when the key
// reaches ACC or On.
void CarControl::WindshieldWiper(WindshieldWiperType type) {
    if (!KeyOn() || type == _carStateModel.windshieldWiperType) return;
    _carStateModel.windshieldWiperType = type;
    _carModel->WindshieldWiper(type, false);
    Raise(CarStateChangeType::WindshieldWiperEvent, {type});
    ShowLog("雨刷 : " + refl::EnumToString(type));
}

void CarControl::CarDoorLock(bool isLock) {
    if (isLock == _carStateModel.isCarDoorLock) return;
    _carStateModel.isCarDoorLock = isLock;
    Raise(CarStateChangeType::CarDoorLockEvent, {isLock});
    ShowLog("车门锁 : " + Flag(isLock));
}

void CarControl::CarHorn(bool isOpen) {
    if (!KeyOn() || isOpen == _carStateModel.isCarHornOpen) return;
    _carStateModel.isCarHornOpen = isOpen;
    _carModel->PlayHorn(isOpen);
    Raise(CarStateChangeType::CarHornEvent, {isOpen});
    ShowLog("车喇叭 : " + Flag(isOpen));
}

// Stores and announces the seat position without moving the seat in the model; SetCarSeatValue
// does the reverse, moving it without an event.
void CarControl::CarSeat(float seat) {
    if (!Changed(_carStateModel.carSeatValue, seat)) return;
    _carStateModel.carSeatValue = seat;
    Raise(CarStateChangeType::CarSeatEvent, {seat});
    ShowLog("车座椅 : " + Num(seat));
}

// Follows the same rules as the lights: no array means no change, an oversized one is refused
// whole and slot 0 is skipped. Each changed key raises its own event, so two keys pressed in one
// frame give two.
void CarControl::KeyChange(const std::optional<std::vector<bool>>& given) {
    if (!given) return;
    const std::vector<bool>& arr = *given;
    if (arr.size() > kKeys) {
        engine::Log::Warning("汽车附加按键 : key array of " + std::to_string(arr.size()) + " entries refused (at most " +
                             std::to_string(kKeys) + ")");
        return;
    }
    CarStateModel& s = _carStateModel;
    for (std::size_t i = 1; i < arr.size(); ++i) {
        if (arr[i] == s.keyTypeArr[i]) continue;
        s.keyTypeArr[i] = arr[i];
        Raise(CarStateChangeType::CarKeyEvent, {static_cast<KeyType>(i), bool(arr[i])});
        std::string text = "{";
        // The opening brace is one character, so the separator is left out before the first entry
        // only.
        for (const auto& [k, v] : s.GetKeyType()) text += (text.size() > 1 ? ", " : "") + refl::EnumToString(k) + ": " + Flag(v);
        ShowLog("汽车附加按键 : " + text + "}");
    }
    // With all keys released the stored array goes back to its fresh form, including slot 0, which
    // the loop above does not touch.
    bool anyOn = false;
    for (std::size_t i = 1; i < arr.size(); ++i) anyOn = anyOn || arr[i];
    if (!anyOn) s.keyTypeArr = CarStateModel::FreshKeys();
}

// There is no comparison with the stored angle, so each call moves the mirror and raises an event,
// even with the same values.
void CarControl::SetCarMirrorsAngle(CarMirrorsType type, const engine::Vector2& angle) {
    _carStateModel.carMirrorsAngle[type] = angle;
    _carModel->SetMirrorLeftAngle(type, angle);
    Raise(CarStateChangeType::CarMirrorsAngleEvent, {type, angle});
    ShowLog("车后视镜角度 : " + refl::EnumToString(type) + " (" + Num(angle.x) + ", " + Num(angle.y) + ")");
}

void CarControl::SetOnCarColliderCallback(CarStructType type, qorvi::Util::ColliderType kind,
                                          std::function<void(engine::SceneObject*)> action) {
    // The wrapper lets a caller pass an empty function; calling one directly would throw
    // std::bad_function_call.
    _carModel->SetOnCarColliderCallback(type, kind, [action](engine::SceneObject* other) {
        if (action) action(other);
    });
}

void CarControl::SetAudioVolume(float volume) { _carModel->SetAudioVolume(volume); }
float CarControl::GetAudioVolume() const { return _carModel->GetAudioVolume(); }
void CarControl::SetTopViewSize(float size) { _carModel->SetTopViewSize(size); }
engine::SceneObject* CarControl::GetCarStructType(CarStructType type) const { return _carModel->GetCarStructType(type); }

// Sleep stops input handling and the engine, while the second flag freezes the body, so the car
// can be put to rest in either way alone. Waking does not restart the engine.
void CarControl::SetSleep(bool isSleep, bool isSleepRigidbody) {
    _isSleep = isSleep;
    _isSleepRigidbody = isSleepRigidbody;
    _carModel->SetSleep(isSleep);
    if (isSleep)
        if (auto* kit = _vehicleToolkit.Get()) kit->StopEngine();
    if (auto* body = _carRigidbody.Get()) body->SetKinematic(isSleepRigidbody);
    // Either kind of rest silences the car. Leaving both sets the volume to 1, not to a level
    // chosen earlier through SetAudioVolume.
    const bool mute = isSleep || isSleepRigidbody;
    _carModel->SetAudioVolume(mute ? 0.0f : 1.0f);
    if (engine::SceneObject* go = _gameObject.Get())
        if (auto* audio = go->GetComponentInChildren<engine::VehicleAudio>(true)) audio->SetEnabled(!mute);
}

void CarControl::SetCarPosAndEuler(const engine::Vector3& position, const engine::Vector3& euler, PlacementSpace space) {
    // Input is held off while the car is being moved. The earlier value is put back afterwards, so
    // placing a sleeping car does not wake it.
    const bool wasSleep = _isSleep;
    _isSleep = true;
    _carModel->SetCarPosAndEuler(position, euler, space);
    _isSleep = wasSleep;
}

// Only a new weather type gets through, so a different density with the current type changes
// nothing.
void CarControl::SetWeatherAndDensity(WeatherType type, float density) {
    if (type == _curWeatherType) return;
    _carModel->SetWeatherAndDensity(type, density);
    _curWeatherType = type;
}

// Storing the value first means that a later CarSeat input at about the same position counts as no
// change.
void CarControl::SetCarSeatValue(float seatValue) {
    _carStateModel.carSeatValue = seatValue;
    _carModel->SetCarSeatValue(seatValue);
}

}  // namespace qorvi::Car
