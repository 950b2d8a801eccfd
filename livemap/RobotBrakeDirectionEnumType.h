/*
 * Front values run from 0 to 2 and back values from 3 to 5, each left, center, right; 6 stands for
 * no direction.
 */
#pragma once
// Where the target of an automatic brake was.
#include "foundation/Reflection.h"

enum class RobotBrakeDirectionEnumType {
    DIR_FRONT_LEFT = 0,
    DIR_FRONT_CENTER = 1,
    DIR_FRONT_RIGHT = 2,
    DIR_BACK_LEFT = 3,
    DIR_BACK_CENTER = 4,
    DIR_BACK_RIGHT = 5,
    NONE = 6,
};
GS_ENUM(RobotBrakeDirectionEnumType, "RobotBrakeDirectionEnumType", DIR_FRONT_LEFT, DIR_FRONT_CENTER, DIR_FRONT_RIGHT,
        DIR_BACK_LEFT, DIR_BACK_CENTER, DIR_BACK_RIGHT, NONE)
