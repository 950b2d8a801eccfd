/*
 * Holds the state of one car as plain public fields, with getters that return them directly or
 * derive a value from them. Lights and keys are kept as arrays indexed by enum value, and the maps
 * and current-light results are computed from those arrays on request. Nothing here notifies
 * anyone of a change, so whoever writes a field is also responsible for the related ones.
 */
#pragma once
// The drivable car's current state: last accepted inputs (not the values sent
// to the vehicle), the lights and keys in force, speed and engine speed.
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "engine/math/Vector2.h"
#include "vehicle/car/CarMirrorsType.h"
#include "vehicle/car/GearsType.h"
#include "vehicle/car/HeaderLightType.h"
#include "vehicle/car/KeyType.h"
#include "vehicle/car/LightsType.h"
#include "vehicle/car/LookDirectionType.h"
#include "vehicle/car/StartType.h"
#include "vehicle/car/TransmissionType.h"
#include "vehicle/car/TurnLightType.h"
#include "vehicle/car/WindshieldWiperType.h"

namespace qorvi::Car {

class CarStateModel {
public:
    // Covers the LightsType values 0 to 9; a further enumerator needs a larger count, or
    // FreshLights leaves it without an entry.
    static constexpr std::size_t kLightCount = 10;
    static constexpr std::size_t kKeyCount = 5;

    // Backing store for OperationLightType, unset until its first call. It is the reason that
    // getter is not const.
    std::optional<std::map<LightsType, bool>> operationLightDict;
    std::optional<std::map<TurnLightType, bool>> turnLightDict;
    bool isAutomatic = false;
    StartType startType = StartType::None;
    bool isEngineStarting = false;
    bool isEngineStarted = false;
    GearsType gearsType = GearsType::None;
    bool isSafetyBelt = false;
    // Entry 0 has to be cleared when a real light is set, because both current-light getters
    // return None while it is true.
    std::vector<bool> operationLightArr = FreshLights();
    // Stored as written, not derived from the array. CurOperationTurnLightType computes its answer
    // from operationLightArr, so a writer has to update both for them to agree.
    std::pair<TurnLightType, bool> curOperationTurnLightPair{TurnLightType::None, false};
    std::pair<HeaderLightType, bool> curOperationHeaderLightPair{HeaderLightType::None, false};
    LookDirectionType lookDirectionType = LookDirectionType::None;
    float steering = 0;
    float throttle = 0;
    float clutch = 0;
    float footBrake = 0;
    float handBreak = 0;
    WindshieldWiperType windshieldWiperType = WindshieldWiperType::None;
    bool isCarDoorLock = false;
    bool isCarHornOpen = false;
    float carSeatValue = 0;
    // Indexed by KeyType. GetKeyType takes its length from this array, so its map has as many
    // entries as the array.
    std::vector<bool> keyTypeArr = FreshKeys();
    std::map<CarMirrorsType, engine::Vector2> carMirrorsAngle;
    float curCarRawSpeed = 0;     // km/h as the vehicle reports it
    float curEngineRpmSpeed = 0;  // rpm as shown (after the stall adjustment)
    float curOil = 0;
    float curMileage = 0;

    // 10 entries, only entry 0 ("no light") set; the key array likewise with 5.
    static std::vector<bool> FreshLights();
    static std::vector<bool> FreshKeys();

    TransmissionType GetTransmissionType() const {
        return isAutomatic ? TransmissionType::Automatic : TransmissionType::Manual;
    }
    StartType GetStartType() const { return startType; }
    bool IsEngineStarting() const { return isEngineStarting; }
    bool IsEngineStarted() const { return isEngineStarted; }
    GearsType GetGearsType() const { return gearsType; }
    bool IsSafetyBelt() const { return isSafetyBelt; }
    const std::map<LightsType, bool>& OperationLightType();
    std::pair<TurnLightType, bool> CurOperationTurnLightPair() const { return curOperationTurnLightPair; }
    std::pair<HeaderLightType, bool> CurOperationHeaderLightPair() const { return curOperationHeaderLightPair; }
    HeaderLightType CurOperationHeaderLightType() const;
    TurnLightType CurOperationTurnLightType() const;
    const std::map<TurnLightType, bool>& GetTurnLightType();
    LookDirectionType GetLookDirectionType() const { return lookDirectionType; }
    float Steering() const { return steering; }
    // Treats the steering value as a fraction of 540: 0.5 gives 270 and -1 gives -540. The value
    // is not clamped here.
    float SteeringAngle() const { return steering * 540.0f; }
    float Throttle() const { return throttle; }
    float Clutch() const { return clutch; }
    float FootBrake() const { return footBrake; }
    float HandBreak() const { return handBreak; }
    WindshieldWiperType GetWindshieldWiperType() const { return windshieldWiperType; }
    bool IsCarDoorLock() const { return isCarDoorLock; }
    bool IsCarHornOpen() const { return isCarHornOpen; }
    float CarSeatValue() const { return carSeatValue; }
    std::map<KeyType, bool> GetKeyType() const;
    const std::map<CarMirrorsType, engine::Vector2>& CarMirrorsAngle() const { return carMirrorsAngle; }
    float CurCarRawSpeed() const { return curCarRawSpeed; }
    // The magnitude without direction: a raw speed of -12 gives 12. IsRuning tests the raw speed
    // instead and is false at -12.
    float CurCarSpeed() const { return curCarRawSpeed < 0 ? -curCarRawSpeed : curCarRawSpeed; }
    float CurEngineRpmSpeed() const { return curEngineRpmSpeed; }
    float CurOil() const { return curOil; }
    float CurMileage() const { return curMileage; }
    // Engine started, engine speed above 0.2 and speed above 0.1 km/h.
    bool IsRuning() const { return isEngineStarted && curEngineRpmSpeed > 0.2f && curCarRawSpeed > 0.1f; }

private:
    // The bounds check matters because the array is public and can be replaced by a shorter one.
    // With nine entries, Light(9) reads as off instead of reaching past the end.
    bool Light(std::size_t i) const { return i < operationLightArr.size() && operationLightArr[i]; }
};

}  // namespace qorvi::Car
