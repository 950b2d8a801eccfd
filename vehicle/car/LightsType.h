#pragma once
// Index into a car's light array; entry 0 means no light is on.
#include <cstdint>

#include "foundation/Reflection.h"

namespace qorvi::Car {

enum class LightsType : int32_t {
    None = 0,
    TurnLeftSignal = 1,
    TurnRightSignal = 2,
    HighBeam = 3,
    LowBeam = 4,
    HighBeamRaise = 5,
    OutLineLamp = 6,
    FrontFogLight = 7,
    RearFogLight = 8,
    HazardLights = 9,
};
GS_ENUM(LightsType, "com.qorvi.Car.LightsType", None, TurnLeftSignal, TurnRightSignal, HighBeam, LowBeam, HighBeamRaise, OutLineLamp, FrontFogLight, RearFogLight, HazardLights)

}  // namespace qorvi::Car
