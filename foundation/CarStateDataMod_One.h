#pragma once
// One origin-data record: the state frame of the on-board equipment, 8 values.
// Every value is text and unset until a frame fills it; the member order
// is the order of the values in the frame.
#include <optional>
#include <string>

#include "foundation/Reflection.h"

class CarStateDataMod_One {
public:
    std::optional<std::string> deviceType;
    std::optional<std::string> carType;
    std::optional<std::string> carModel;
    std::optional<std::string> carSpeed;
    std::optional<std::string> rotationSpeed;
    std::optional<std::string> accelerator;
    std::optional<std::string> gears;
    std::optional<std::string> steeringWheelAngle;

    GS_RECORD(CarStateDataMod_One, "CarStateDataMod_One",
              deviceType, carType, carModel, carSpeed, rotationSpeed, accelerator, gears,
              steeringWheelAngle)
};
