#pragma once
// Transmission of a car.
#include <cstdint>

#include "foundation/Reflection.h"

namespace qorvi::Car {

enum class TransmissionType : int32_t {
    Manual = 0,
    Automatic = 1,
};
GS_ENUM(TransmissionType, "com.qorvi.Car.TransmissionType", Manual, Automatic)

}  // namespace qorvi::Car
