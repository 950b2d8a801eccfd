#pragma once
// The coach's view-privilege query: request, reply and flag.
#include <string>

#include "foundation/Reflection.h"

struct IsCanLoad {
    std::string result;  // "true" or "false"
    GS_RECORD(IsCanLoad, "IsCanLoad", result)
};

struct SetSeverDate {
    std::string nuvUserId;
    std::string schoolId;
    GS_RECORD(SetSeverDate, "SetSeverDate", nuvUserId, schoolId)
};

struct GetSeverDate {
    int code = 0;
    std::string msg = "OK";
    IsCanLoad result;
    GS_RECORD(GetSeverDate, "GetSeverDate", code, msg, result)
};
