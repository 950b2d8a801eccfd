#pragma once
// The content of a host video record (declared; unused).
#include <string>

#include "foundation/Reflection.h"

struct DataContent {
    std::string actionType;
    std::string action;
    GS_RECORD(DataContent, "DataContent", actionType, action)
};
