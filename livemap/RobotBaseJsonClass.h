#pragma once
// The device service's reply envelope.
#include <string>

#include "foundation/Reflection.h"

struct RobotBaseJsonClass {
    int code = 0;
    std::string msg;
    GS_RECORD(RobotBaseJsonClass, "RobotBaseJsonClass", code, msg)
};
