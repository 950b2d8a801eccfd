/*
 * Numbers the six wiper positions in a one-byte enum and lists their names again for reflection.
 */
#pragma once
// Wiper switch position.
#include <cstdint>

#include "foundation/Reflection.h"

namespace qorvi::Car {

enum class WindshieldWiperType : uint8_t {
    None = 0,
    Low = 1,
    High = 2,
    WiperRaise = 3,
    MIST = 4,
    INT = 5,
};
GS_ENUM(WindshieldWiperType, "com.qorvi.Car.WindshieldWiperType", None, Low, High, WiperRaise, MIST, INT)

}  // namespace qorvi::Car
