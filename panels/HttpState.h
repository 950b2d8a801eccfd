#pragma once
// The body of the error-record query.
#include <string>

#include "foundation/Reflection.h"

struct HttpState {
    std::string userId;
    std::string deviceId;
    GS_RECORD(HttpState, "HttpState", userId, deviceId)
};
