#pragma once
// A host camera-audio state (declared; unused).
#include <string>

#include "foundation/Reflection.h"

struct IPCAudioStatus {
    std::string ipc_audio_status;
    GS_RECORD(IPCAudioStatus, "IPCAudioStatus", ipc_audio_status)
};
