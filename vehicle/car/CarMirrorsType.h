#pragma once
// The car's rear-view mirrors.
#include <cstdint>

#include "foundation/Reflection.h"

namespace qorvi::Car {

enum class CarMirrorsType : int32_t {
    None = 0,
    Left = 1,
    Right = 2,
    Middle = 3,
};
GS_ENUM(CarMirrorsType, "com.qorvi.Car.CarMirrorsType", None, Left, Right, Middle)

}  // namespace qorvi::Car
