#pragma once
// A host call action (declared; unused).
#include <string>

#include "foundation/Reflection.h"

struct AudioCallAction {
    std::string action;
    std::string actionType;
    GS_RECORD(AudioCallAction, "AudioCallAction", action, actionType)
};
