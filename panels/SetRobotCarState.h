#pragma once
// The selected car's live data handed to the host, member names and order fixed.
#include <string>

#include "foundation/Reflection.h"

struct SetRobotCarState {
    std::string CurEngineRpmSpeed;
    std::string CurCarSpeed;
    std::string SteeringAngle;
    std::string GearsType;
    GS_RECORD(SetRobotCarState, "SetRobotCarState", CurEngineRpmSpeed, CurCarSpeed, SteeringAngle, GearsType)
};
