#pragma once
// The host's start message.
#include <string>

#include "foundation/Reflection.h"

struct SchoolAndUerId {
    std::string drivingSchoolId;
    std::string coachId;
    // 0 test, 1 production.
    int server_env = 0;
    // The one device to follow; empty: all.
    std::string robotId;
    // "1": live-broadcast display.
    std::string liveBroadcast;
    GS_RECORD(SchoolAndUerId, "SchoolAndUerId", drivingSchoolId, coachId, server_env, robotId, liveBroadcast)
};
