#pragma once
// The reply envelope {code, msg} that reply records derive from ("result" is theirs).
#include <string>

#include "foundation/Reflection.h"

struct BaseServerJsonClass {
    int code = 0;
    std::string msg;
    GS_RECORD(BaseServerJsonClass, "BaseServerJsonClass", code, msg)
};
