/*
 * Tells which axles are driven, as a one-byte enum whose names are listed again for reflection.
 */
#pragma once
// Driven axles.
#include <cstdint>

#include "foundation/Reflection.h"

namespace qorvi::Car {

enum class DriveType : uint8_t {
    RearWheelDrive = 0,
    FrontWheelDrive = 1,
    AllWheelDrive = 2,
};
GS_ENUM(DriveType, "com.qorvi.Car.DriveType", RearWheelDrive, FrontWheelDrive, AllWheelDrive)

}  // namespace qorvi::Car
