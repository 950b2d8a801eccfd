/*
 * An unfilled reply already holds code 0, msg "OK" and an empty coachName, so check
 * result.coachName before showing a name.
 */
#pragma once
// The coach-name query: request, reply and name.
#include <string>

#include "foundation/Reflection.h"

struct CoachName {
    std::string coachName;
    GS_RECORD(CoachName, "CoachName", coachName)
};

struct SetCoachDate {
    std::string nuvUserId;
    std::string jxId;
    GS_RECORD(SetCoachDate, "SetCoachDate", nuvUserId, jxId)
};

struct GetCoachDate {
    int code = 0;
    std::string msg = "OK";
    ::CoachName result;
    GS_RECORD(GetCoachDate, "GetCoachDate", code, msg, result)
};
