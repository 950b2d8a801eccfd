#pragma once
// The car state a motion sample carries as JSON text in its `info`.
#include "foundation/Reflection.h"
#include "livemap/GearsType.h"

struct RobotCarStateModel {
    float CurEngineRpmSpeed = 0;
    float CurCarSpeed = 0;
    // Steering wheel angle in degrees.
    float SteeringAngle = 0;
    // JSON member "GearsType" (a member cannot share its type's name here).
    ::GearsType gearsType = ::GearsType::None;
    GS_RECORD_WITH(RobotCarStateModel, "RobotCarStateModel", GS_FIELD(CurEngineRpmSpeed), GS_FIELD(CurCarSpeed),
                   GS_FIELD(SteeringAngle), GS_FIELD_AS(gearsType, "GearsType"))
};
