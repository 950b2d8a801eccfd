#pragma once
// A car's configuration, read from JSON (member names are the keys).
#include "foundation/Reflection.h"
#include "vehicle/car/CarEngineJsonStruct.h"
#include "vehicle/car/CarJsonStruct.h"

namespace qorvi::Car {

struct CarConfigModel {
    CarJsonStruct carInfo;
    CarEngineJsonStruct carEngineInfo;

    GS_RECORD(CarConfigModel, "com.qorvi.Car.CarConfigModel", carInfo, carEngineInfo)
};

}  // namespace qorvi::Car
