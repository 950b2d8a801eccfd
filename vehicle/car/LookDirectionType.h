#pragma once
// Where the driver looks.
#include <cstdint>

#include "foundation/Reflection.h"

namespace qorvi::Car {

enum class LookDirectionType : uint8_t {
    None = 0,
    Left = 1,
    Right = 2,
};
GS_ENUM(LookDirectionType, "com.qorvi.Car.LookDirectionType", None, Left, Right)

}  // namespace qorvi::Car
