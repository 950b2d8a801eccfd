#pragma once
// The turn or hazard light that changed last.
#include <cstdint>

#include "foundation/Reflection.h"

namespace qorvi::Car {

enum class TurnLightType : int32_t {
    None = 0,
    TurnLeftSignal = 1,
    TurnRightSignal = 2,
    HazardLights = 3,
};
GS_ENUM(TurnLightType, "com.qorvi.Car.TurnLightType", None, TurnLeftSignal, TurnRightSignal, HazardLights)

}  // namespace qorvi::Car
