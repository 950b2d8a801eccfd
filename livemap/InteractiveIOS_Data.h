#pragma once
// The envelope of one iOS host call: the call number ("01".."10") and its argument.
#include <string>

#include "foundation/Reflection.h"

struct InteractiveIOS_Data {
    std::string method;
    std::string data;
    GS_RECORD(InteractiveIOS_Data, "InteractiveIOS_Data", method, data)
};
