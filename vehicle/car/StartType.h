/*
 * Numbers the four ignition key positions from 0 to 3 in a one-byte enum.
 */
#pragma once
// Ignition key step.
#include <cstdint>

#include "foundation/Reflection.h"

namespace qorvi::Car {

enum class StartType : uint8_t {
    None = 0,
    ACC = 1,
    On = 2,
    Start = 3,
};
GS_ENUM(StartType, "com.qorvi.Car.StartType", None, ACC, On, Start)

}  // namespace qorvi::Car
