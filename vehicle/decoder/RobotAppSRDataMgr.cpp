/*
 * Decodes comma-separated car frames into a text model and a car input model, and announces
 * changes as events. AnalysisSRComStr splits a frame, picks fields by fixed position and hands
 * them to the setters. Setters such as those for throttle and gear compare the raw text with the
 * last one and act only on a difference, while speed, satellites and the auto-brake state are
 * paced by counters. UpdateCarStateVal passes the input model on to CarManager, and
 * GetCurCarStateByVariableName reads single values by name.
 */
#include "vehicle/decoder/RobotAppSRDataMgr.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "engine/app/Log.h"
#include "engine/core/FieldIo.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "foundation/ConsDef.h"
#include "foundation/EventManager.h"
#include "foundation/PlatformUtil.h"
#include "foundation/ReflectJson.h"
#include "foundation/RobotCommonHelper.h"
#include "vehicle/car/CarManager.h"
#include "vehicle/car/CarStateChangeType.h"
#include "vehicle/decoder/CarStateConfig.h"
#include "vehicle/decoder/RobotCarStateChangeType.h"

using qorvi::Manager::EventManager;
using qorvi::Util::PlatformUtil;

namespace {

// The highest index read is 42, the second key character. Longer frames are accepted and their
// extra fields ignored.
constexpr std::size_t kFrameFields = 43;

// Strips spaces and tabs only. A carriage return stays in place and makes the number readers
// refuse the text.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A decimal number; std::invalid_argument for anything else.
float Number(std::string_view text) {
    std::string_view t = Trimmed(text);
    // std::from_chars accepts a leading minus but not a plus, so the plus is removed first.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    float value = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
    // The whole text has to be used up: "12a" parses as 12 but stops before the end and is
    // refused.
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size())
        throw std::invalid_argument("not a number: \"" + std::string(text) + "\"");
    return value;
}

// A 32-bit integer; std::invalid_argument for anything else.
int32_t Integer(std::string_view text) {
    std::string_view t = Trimmed(text);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    int32_t value = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
    // "12.5" is refused because parsing stops at the point, and a value beyond 32 bits because of
    // the range error.
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size())
        throw std::invalid_argument("not an integer: \"" + std::string(text) + "\"");
    return value;
}

// The same readers for a by-name read: nothing instead of an exception.
template <class T, T (*Read)(std::string_view)>
std::optional<T> Maybe(std::string_view text) {
    try {
        return Read(text);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

// Empty fields are kept so that later positions do not shift: "a,,b" gives three entries, and an
// empty text gives one empty entry.
std::vector<std::string> Split(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto p = text.find(',', start);
        out.emplace_back(text.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
        if (p == std::string_view::npos) break;
        start = p + 1;
    }
    return out;
}

void Send(RobotCarStateChangeType type, EventManager::Param param) { EventManager::Instance().Send(type, param); }

// The number is the text of a GearsType value; the label is what listeners receive beside it.
struct GearReading {
    const char* number;
    std::string label;
};

// Without CVT only "6" is singled out as reverse; other text gets number 1 and keeps itself as
// label, so "3" becomes {"1", "3"}. With CVT the selector codes have two digits, P and N share
// number 0 and differ in the label, and an unknown code gives {"0", "0"}.
GearReading ReadGear(const std::string& gear, bool cvt) {
    if (!cvt) {
        if (gear == "6") return {"6", "R"};
        return {"1", gear};
    }
    if (gear == "07") return {"0", "P"};
    if (gear == "08") return {"6", "R"};
    if (gear == "09") return {"0", "N"};
    if (gear == "10") return {"1", "D"};
    if (gear == "11") return {"1", "S"};
    return {"0", "0"};
}

}  // namespace

void RobotAppSRDataMgr::Fields(engine::FieldIo& io) { io("_IsOpenSrAnalysis", _IsOpenSrAnalysis); }

// An empty licence type is replaced by "C1" for good, which is why this query is not const.
bool RobotAppSRDataMgr::IsCVTMode() {
    if (_LicenseType.empty()) _LicenseType = "C1";
    return _LicenseType == "C2";
}

void RobotAppSRDataMgr::Trace(const std::string& msg, LogType lType) const {
    RobotCommonHelper::Trace(cClassName, lType, msg);
}

// A frame is applied step by step, not as a unit. If a setter throws, the earlier ones have
// already stored and sent their values, and the later ones do not run for this frame.
void RobotAppSRDataMgr::AnalysisSRComStr(std::optional<std::string_view> str, std::string_view breakStr) {
    if (!_IsOpenSrAnalysis) return;
    GetComSRStr = str ? std::optional<std::string>(std::string(*str)) : std::nullopt;
    try {
        // Thrown so that an absent frame ends in the same log entry as an unreadable one.
        if (!str) throw std::invalid_argument("no frame text");
        const std::vector<std::string> f = Split(*str);
        if (f.size() < kFrameFields) {
            Trace("Varnok Tips: ==> SR Data Length Error Count=" + std::to_string(f.size()), LogType::Error);
            return;
        }
        if (!_robotSrData) _robotSrData.emplace();

        // A positive integer counts as on. An unreadable light field throws here, before the
        // setters have run.
        const auto on = [&](std::size_t i) { return Integer(f[i]) > 0; };
        // The order follows LightsType, not the frame: field 11 goes to entry 3 (HighBeam) and
        // field 17 to entry 6 (OutLineLamp). This happens before the OBD and login check below, so
        // the lights are updated even when the rest is skipped.
        _carInputModel.operationLightArr =
            std::vector<bool>{false, on(13), on(14), on(11), on(12), on(15), on(17), on(16), on(15)};

        // An empty coordinate becomes "0", the text that UpdateCarPositionAndEulerRotation takes
        // as no position.
        const std::string north = f[27].empty() ? "0" : f[27];
        const std::string east = f[26].empty() ? "0" : f[26];
        const std::string heading = f[25].empty() ? "0" : f[25];
        // Joins the two key signals into a CarStateConfig code: "1" and "0" give "10", starting.
        const std::string key = f[41] + f[42];
        const std::string gear = IsCVTMode() ? f[40] : f[6];

        // Has to come first, because the check below reads the flag that this call sets.
        SetOBDState(f[29]);
        if (!GetGlobalOBDState || !_IsStuLogin) return;

        Data()._Heading = heading;
        Data()._EastPos = east;
        Data()._NorthPos = north;

        SetCarThrottle(f[2]);
        SetCarSteeringWheel(f[9]);
        SetCarFootbrake(f[4]);
        SetCarClutch(f[3], f[19], f[20]);
        SetCarGear(gear);
        SetCarSpeed(f[28]);
        SetCarRotateSpeed(f[7]);
        SetCarHandBrake(f[5]);
        SetCarMainDoor(f[18]);
        SetCarSafetyBelt(f[10]);
        SetCarTurnLight(f[13], f[14]);
        SetSatelliteState(f[35], f[36]);
        SetAutoBreakState(std::string(breakStr));
        // Must run before SetCarKeyState, which overwrites the previous key that this check
        // compares against.
        SetCarAbnormalEngine(key);
        SetCarKeyState(key);
        // Relies on the foot brake text that SetCarFootbrake stored above.
        AutoReleaseBreakSYS(f[5], gear);

        Data()._CarSkyDirPos = f[32];
        Data()._GNSS = f[34];
        Data()._GPSState = f[30];

        UpdateCarPositionAndEulerRotation(east, north);
    } catch (const std::exception&) {
        Trace("Varnok Tips: ==> OBD Is Invalid ObdStr=" + (str ? std::string(*str) : std::string()), LogType::Log);
    }
}

void RobotAppSRDataMgr::SetOBDState(const std::string& obdStr) {
    if (obdStr == Data()._OBDState) return;
    // Only the exact text "1" sets the flag; other text clears it and ends the frame's processing
    // after this setter.
    GetGlobalOBDState = obdStr == "1";
    Data()._OBDState = obdStr;
    Send(RobotCarStateChangeType::OBDStateChangeEvent, {obdStr});
}

// The raw text is converted before it is stored. An unreadable value therefore throws without
// being remembered, and the same text is tried again on the next frame.
void RobotAppSRDataMgr::SetCarThrottle(const std::string& accelerator) {
    if (accelerator == Data()._Accelerator) return;
    float value = Number(accelerator);
    // The robot reports hundredths, so 50 becomes 0.5; on other platforms the number is used as it
    // comes.
    if (PlatformUtil::IsRobot()) value *= 0.01f;
    _carInputModel.throttle = value;
    Data()._Accelerator = accelerator;
    Send(RobotCarStateChangeType::ThrottleChangeEvent, {value});
}

void RobotAppSRDataMgr::SetCarSteeringWheel(const std::string& strringVal) {
    if (strringVal == Data()._Steering) return;
    // The two readers differ on bad input: the robot conversion returns 0, whereas Number throws
    // and ends the frame.
    const float angle = PlatformUtil::IsRobot() ? ConvertSteeringWheelEuler(strringVal) : Number(strringVal);
    _RealSteering = angle;
    _carInputModel.steering = angle;
    Data()._Steering = strringVal;
    Send(RobotCarStateChangeType::SteeringWheelChangeEvent, {angle});
}

void RobotAppSRDataMgr::SetCarFootbrake(const std::string& footbrake) {
    if (footbrake == Data()._Footbrake) return;
    Data()._Footbrake = footbrake;
    Send(RobotCarStateChangeType::FootbrakeChangeEvent, {footbrake});
}

void RobotAppSRDataMgr::SetCarClutch(const std::string& clutchVal, const std::string& clutchMin,
                                     const std::string& clutchMax) {
    // The limits are taken over only together with a new clutch value; a change of the limits
    // alone is not stored or sent.
    if (IsCVTMode() || clutchVal == Data()._Clutch) return;
    const float value = Number(clutchVal);
    const float low = Number(clutchMin);
    const float high = Number(clutchMax);
    _carInputModel.clutch = value;
    Data()._Clutch = clutchVal;
    Data()._CluchMin = clutchMin;
    Data()._ClutchMax = clutchMax;
    Send(RobotCarStateChangeType::ClutchChangeEvent, {value, low, high});
}

void RobotAppSRDataMgr::SetCarGear(const std::string& gearNum) {
    if (gearNum == Data()._GearNum) return;
    const GearReading g = ReadGear(gearNum, IsCVTMode());
    // The number text is converted back to its enum value: with CVT, "08" gives 6, ReverseGear.
    _carInputModel.gearsType = static_cast<qorvi::Car::GearsType>(Integer(g.number));
    Data()._GearNum = gearNum;
    Send(RobotCarStateChangeType::GearChangeEvent, {std::string(g.number), g.label});
}

void RobotAppSRDataMgr::SetCarSpeed(const std::string& SpeedVel) {
    const float value = SpeedVel.empty() ? 0.0f : Number(SpeedVel);
    _SpeedFrameSumVal += value;
    ++_SpeedFrameCount;
    if (_SpeedFrameCount < 3) return;
    // The mean of three readings only decides whether the car moves; the speed reported is the
    // last reading. Readings 0.2, 0.2 and 0.3 average about 0.23 and report 0.3, while 0.3, 0 and
    // 0.1 average about 0.13 and report 0. This suppresses jitter at standstill.
    _CarRealSpeed = _SpeedFrameSumVal / 3.0f > 0.15f ? value : 0.0f;
    Data()._CarVelSpeed = RobotCommonHelper::FloatText(_CarRealSpeed);
    Send(RobotCarStateChangeType::CarSpeedChangeEvent, {_CarRealSpeed});
    // The same speed goes out a second time under the CarStateChangeType key, whose listeners do
    // not depend on the robot event.
    EventManager::Instance().Send(qorvi::Car::CarStateChangeType::SpeedChangedEvent, {_CarRealSpeed});
    _SpeedFrameSumVal = 0;
    _SpeedFrameCount = 0;
}

// Kept as text without an event; GetCurCarStateByVariableName converts it when asked.
void RobotAppSRDataMgr::SetCarRotateSpeed(const std::string& rotatepeed) {
    if (rotatepeed == Data()._RotateSpeed) return;
    Data()._RotateSpeed = rotatepeed;
}

void RobotAppSRDataMgr::SetCarHandBrake(const std::string& handbrake) {
    if (handbrake == Data()._HandBrake) return;
    _carInputModel.handBreak = Number(handbrake);
    Data()._HandBrake = handbrake;
    Send(RobotCarStateChangeType::HandbreakChangeEvent, {handbrake});
}

void RobotAppSRDataMgr::SetCarMainDoor(const std::string& maindoor) {
    if (maindoor == Data()._MainDoor) return;
    Data()._MainDoor = maindoor;
    _carInputModel.isCarDoorLock = Integer(maindoor) > 0;
    Send(RobotCarStateChangeType::MainDoorChangeEvent, {maindoor});
}

void RobotAppSRDataMgr::SetCarSafetyBelt(const std::string& safetybelt) {
    if (safetybelt == Data()._SafetyBelt) return;
    const int32_t belt = Integer(safetybelt);
    // Only exactly 1 sends the close message, whereas the input model counts each positive value
    // as belted.
    if (belt == 1) {
        _IsSendSafetyBeltGlobal = false;
        // The key of RobotEventType.OnCloseGlobalCarStateChangeEvent.
        EventManager::Instance().Send("RobotEventType_OnCloseGlobalCarStateChangeEvent", {std::string("close")});
    }
    Data()._SafetyBelt = safetybelt;
    _carInputModel.isSafetyBelt = belt > 0;
    Send(RobotCarStateChangeType::SafetyBeltChangeEvent, {safetybelt});
}

void RobotAppSRDataMgr::SetCarTurnLight(const std::string& lightleft, const std::string& lightright) {
    // A change on either side sends both values, so a listener always gets the pair.
    if (lightright == Data()._TurnLightRight && lightleft == Data()._TurnLightLeft) return;
    Data()._TurnLightLeft = lightleft;
    Data()._TurnLightRight = lightright;
    Send(RobotCarStateChangeType::TurnLightChangeEvent, {lightleft, lightright});
}

void RobotAppSRDataMgr::SetSatelliteState(const std::string& SatelliteF, const std::string& SatelliteB) {
    // Stores and sends on every third call, whether or not the counts changed.
    if (++_SatelliteCounter < 3) return;
    _SatelliteCounter = 0;
    Data()._FrontSatelliteCount = SatelliteF;
    Data()._BackSatelliteCount = SatelliteB;
    Send(RobotCarStateChangeType::SatelliteCountChangeEvent, {SatelliteF, SatelliteB});
}

void RobotAppSRDataMgr::SetAutoBreakState(const std::string& breakStr) {
    // Passes the state on at every fifth call, again without comparing it with the last one.
    if (++_BrakeUpdateRate != 5) return;
    _BrakeUpdateRate = 0;
    Data()._CarBreakSysState = breakStr;
    Send(RobotCarStateChangeType::AutoBreakSYSStateChangeEvent, {breakStr});
}

void RobotAppSRDataMgr::SetCarAbnormalEngine(const std::string& keySingnal) {
    const bool stopping = keySingnal == CarStateConfig::sCarKeyACC2AbnormalEngine ||
                          keySingnal == CarStateConfig::sCarKeyStarting;
    // The engine counts as stalled when the key goes from "11" to "01" or "10"; going from "11" to
    // "00" does not. In the frame sequence SetCarKeyState then replaces the stored "11", so the
    // next frame clears the flag again.
    if (stopping && Data()._CarKeyStr_1_2 == CarStateConfig::sCarKeyStarted) {
        if (IsSendrAbnormalEngine) return;
        IsSendrAbnormalEngine = true;
        Trace("Varnok Tips: 检查判定车辆异常熄火 ", LogType::Log);
        Send(RobotCarStateChangeType::CarAbnormalEngineEvent, {true});
        return;
    }
    IsSendrAbnormalEngine = false;
}

void RobotAppSRDataMgr::SetCarKeyState(const std::string& carKey) {
    if (carKey == Data()._CarKeyStr_1_2) return;
    Data()._CarKeyStr_1_2 = carKey;
    Send(RobotCarStateChangeType::CarEngineChangeEvent, {carKey});
}

void RobotAppSRDataMgr::AutoReleaseBreakSYS(const std::string& handStr, const std::string& gearNum) {
    // The release needs foot brake, hand brake and gear text "0" together; losing one of them
    // rearms it for the next time.
    const bool hold = Data()._Footbrake == "1" && handStr == "1" && gearNum == "0";
    if (!hold) {
        _IsDoAutoReleaseBreak = false;
        return;
    }
    if (_IsDoAutoReleaseBreak) return;
    // Set before scheduling, so that further frames during the same hold do not queue another
    // release.
    _IsDoAutoReleaseBreak = true;
    Invoke([this] { RealseBrake(); }, 1.2f, "RealseBrake");
}

void RobotAppSRDataMgr::UpdateCarPositionAndEulerRotation(const std::string& east, const std::string& north) {
    if (_isOpenCarPosUpdate) {
        // A text comparison, so only the exact "0" means missing, and one missing coordinate is
        // enough.
        const bool ok = east != "0" && north != "0";
        // Acts only when validity flips, which keeps the time scale and the event from being set
        // on each frame.
        if (ok != _IsGpsDiffNetOk) {
            _IsGpsDiffNetOk = ok;
            // Everything on scaled time stands still until the coordinates return.
            engine::Time::SetTimeScale(ok ? 1.0f : 0.0f);
            Send(RobotCarStateChangeType::GPSStateChangeEvent, {int32_t(ok ? 1 : 0)});
        }
    }
    _IsUpdatePosImmediate = _isOpenCarPosUpdate;
}

float RobotAppSRDataMgr::ConvertSteeringWheelEuler(std::optional<std::string_view> swNum) {
    // A text shorter than five characters is not taken as a wheel reading and gives the centre
    // position.
    if (!swNum || swNum->size() < 5) return 0.0f;
    int32_t n = 0;
    try {
        n = Integer(*swNum);
    } catch (const std::invalid_argument&) {
        return 0.0f;
    }
    // "00000" passes the length test but would have the whole base subtracted from it, so zero is
    // treated as centred as well.
    if (n == 0 || n == ConsDef::steeringWheelBaseAngleNum) return 0.0f;
    // One count above or below the base is a tenth: a reading 150 above it gives 15.
    return static_cast<float>((n - ConsDef::steeringWheelBaseAngleNum) * 0.1);
}

// The type held by the result depends on the name: a float for carSpeed, a bool for carEngine,
// text for gear. Before the model exists the answer is integer 0, whatever the name; afterwards an
// unknown name gives nothing.
std::optional<RobotAppSRDataMgr::CarStateValue> RobotAppSRDataMgr::GetCurCarStateByVariableName(
    std::string_view name) const {
    if (!_robotSrData) return CarStateValue(int32_t(0));
    const RobotSRDataModel& d = *_robotSrData;
    if (name == "steeringWheel") return CarStateValue(_RealSteering);
    if (name == "footBrake") return CarStateValue(d._Footbrake);
    if (name == "handBrake") return CarStateValue(d._HandBrake);
    if (name == "rotateSpeed") {
        // An empty or unreadable text gives no value here instead of an exception.
        if (auto v = Maybe<int32_t, Integer>(d._RotateSpeed)) return CarStateValue(*v);
        return std::nullopt;
    }
    if (name == "carSpeed") return CarStateValue(_CarRealSpeed);
    if (name == "mainDoor") return CarStateValue(d._MainDoor);
    if (name == "gear") return CarStateValue(d._GearNum);
    if (name == "carEngine") return CarStateValue(d._CarKeyStr_1_2 == CarStateConfig::sCarKeyStarted);
    if (name == "safetyBelt") return CarStateValue(d._SafetyBelt);
    if (name == "clutch") {
        if (auto v = Maybe<float, Number>(d._Clutch)) return CarStateValue(*v);
        return std::nullopt;
    }
    if (name == "accelerator") return CarStateValue(d._Accelerator);
    if (name == "turnLightRight")
        return CarStateValue(PlatformUtil::IsEditor() ? std::string("1") : d._TurnLightRight);
    if (name == "turnLightLeft") return CarStateValue(PlatformUtil::IsEditor() ? std::string("1") : d._TurnLightLeft);
    return std::nullopt;
}

void RobotAppSRDataMgr::UpdateCarStateVal(float val, RobotCarStateChangeType changeType) {
    if (changeType == RobotCarStateChangeType::FootbrakeChangeEvent) {
        // The value matters only for this log text: 1.0 reads as braking, while 0.9, NaN and
        // infinity read as released.
        const bool on = std::isfinite(val) && std::trunc(val) >= 1;
        engine::Log::Error(std::string(on ? "调用开启刹车" : "调用解除刹车") + RobotCommonHelper::GetCurrTime());
    }
    try {
        // Hands over the whole input model, not just the part named by changeType.
        qorvi::Manager::CarManager::Instance().UpdateCarState(_carInputModel);
    } catch (const std::exception&) {
        engine::Log::Error("车辆数据刷新 报错");
    }
}

void RobotAppSRDataMgr::Init() {
    // The first call only sets the flag and returns; loading happens from the second call on.
    if (!_creationHookDone) {
        _creationHookDone = true;
        return;
    }
    carInputJson = engine::Resources::LoadText("TextAssetLocalBak/carInputJsonSample");
    if (carInputJson) {
        try {
            // The assignment comes after parsing and reading, so a failure leaves the previous
            // input model in place.
            _carInputModel = refl::FromJsonValue<qorvi::Car::CarInputModel>(refl::Json::parse(*carInputJson));
        } catch (const std::exception& e) {
            Trace(std::string("Varnok Tips: carInputJsonSample read error ") + e.what(), LogType::Error);
        }
    }
    // Only checked for being there and not empty; its content is not used here.
    const auto config = engine::Resources::LoadText("RobotGlobalConfig");
    if (!config || config->empty())
        Trace("Varnok Tips: Local Json Config Read Load Error file:RobotGlobalConfig", LogType::Error);
}

void RobotAppSRDataMgr::CheckOnMoveLockMainDoor(float carSpeed, const std::string& mainDoor) {
    // Warns once per episode: the flag blocks repeats until the speed drops to 0.5 or below or the
    // door text is no longer "0".
    if (carSpeed > 0.5f && mainDoor == "0") {
        if (_IsMainDoorNotLock) return;
        if (_robotSrData) Data()._MainDoor = mainDoor;
        Trace("Varnok Tips: Car State 车辆移动过程中车门未关好", LogType::Log);
        Send(RobotCarStateChangeType::CarMove2MainDoorNotLock, {true});
        _IsMainDoorNotLock = true;
        return;
    }
    _IsMainDoorNotLock = false;
}

void RobotAppSRDataMgr::SetCarHeading(const std::string& heading) {
    // Stores without an event; a heading that arrives before the model exists is dropped.
    if (_robotSrData) Data()._Heading = heading;
}

// The next frame that passes the OBD and login check overwrites both coordinates.
void RobotAppSRDataMgr::updateGpsInfo(const std::string& east, const std::string& north) {
    if (!_robotSrData) return;
    Data()._EastPos = east;
    Data()._NorthPos = north;
}

void RobotAppSRDataMgr::SetUpdateCarObdState(const std::string& top, const std::string& headingState,
                                            const std::string& gpsState) {
    // Fills the same three entries as frame fields 32, 34 and 30, and likewise does nothing until
    // the model exists.
    if (!_robotSrData) return;
    Data()._CarSkyDirPos = top;
    Data()._GNSS = headingState;
    Data()._GPSState = gpsState;
}
