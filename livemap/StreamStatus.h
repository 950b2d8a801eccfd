#pragma once
// The host's media-stream sound state.
#include <string>

#include "foundation/Reflection.h"

struct StreamStatus {
    std::string mediaStreamStatus;
    GS_RECORD(StreamStatus, "StreamStatus", mediaStreamStatus)
};
