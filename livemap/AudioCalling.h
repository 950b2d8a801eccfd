#pragma once
// A host call connection (declared; unused).
#include <string>

#include "foundation/Reflection.h"

struct AudioCalling {
    std::string connectionId;
    std::string userId;
    GS_RECORD(AudioCalling, "AudioCalling", connectionId, userId)
};
