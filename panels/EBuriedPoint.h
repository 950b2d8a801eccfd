#pragma once
// The usage events sent to the host; the name travels as text.
#include "foundation/Reflection.h"

enum class EBuriedPoint {
    Robot_PageStay = 0,
    Robot_TalkTime = 1,
    Robot_Translation = 2,
    Robot_Rotate = 3,
    Robot_Enlarge = 4,
    Robot_Brake = 5,
    Robot_BrakeTime = 6,
    Robot_Narrow = 7,
};
GS_ENUM(EBuriedPoint, "EBuriedPoint", Robot_PageStay, Robot_TalkTime, Robot_Translation, Robot_Rotate, Robot_Enlarge,
        Robot_Brake, Robot_BrakeTime, Robot_Narrow)
