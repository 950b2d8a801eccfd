/*
 * Names the head light results that CarStateModel derives. The numbers differ from LightsType
 * (LowBeam is 2 here, 4 there), so convert by name.
 */
#pragma once
// The head light that changed last.
#include <cstdint>

#include "foundation/Reflection.h"

namespace qorvi::Car {

enum class HeaderLightType : int32_t {
    None = 0,
    HighBeam = 1,
    LowBeam = 2,
    HighBeamRaise = 3,
    OutLineLamp = 4,
    FrontFogLight = 5,
    RearFogLight = 6,
};
GS_ENUM(HeaderLightType, "com.qorvi.Car.HeaderLightType", None, HighBeam, LowBeam, HighBeamRaise, OutLineLamp, FrontFogLight, RearFogLight)

}  // namespace qorvi::Car
