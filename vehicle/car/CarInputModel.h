#pragma once
// The input of one car update, filled by a car-state source (one record per
// frame). Arrays may be absent: an absent light or key array leaves the
// car's state as it is.
#include <optional>
#include <vector>

#include "foundation/Reflection.h"
#include "vehicle/car/GearsType.h"
#include "vehicle/car/LookDirectionType.h"
#include "vehicle/car/StartType.h"
#include "vehicle/car/WindshieldWiperType.h"

namespace qorvi::Car {

struct CarInputModel {
    bool isManual = false;
    StartType startType = StartType::None;
    bool start = false;
    GearsType gearsType = GearsType::None;
    bool isSafetyBelt = false;
    // Indexed by LightsType (10 entries).
    std::optional<std::vector<bool>> operationLightArr;
    LookDirectionType lookDirectionType = LookDirectionType::None;
    float steering = 0;     // -1 full left .. 1
    float throttle = 0;     // 0 .. 1
    float clutch = 0;       // 0 released .. 1 pressed
    float footBrake = 0;
    float handBreak = 0;
    WindshieldWiperType windshieldWiperType = WindshieldWiperType::None;
    bool isCarDoorLock = false;
    bool isCarHornOpen = false;
    float carSeatValue = 0;
    uint8_t seatHeatingType = 0;
    // Indexed by KeyType (5 entries).
    std::optional<std::vector<bool>> keyTypeArr;

    GS_RECORD(CarInputModel, "com.qorvi.Car.CarInputModel", isManual, startType, start, gearsType, isSafetyBelt,
              operationLightArr, lookDirectionType, steering, throttle, clutch, footBrake, handBreak,
              windshieldWiperType, isCarDoorLock, isCarHornOpen, carSeatValue, seatHeatingType, keyTypeArr)
};

}  // namespace qorvi::Car
