#pragma once
// One pair of the live-stream list (declared; the list is read as a map).
#include <string>

#include "foundation/Reflection.h"

struct GoLiveStreamingList {
    std::string key;
    std::string value;
    GS_RECORD(GoLiveStreamingList, "GoLiveStreamingList", key, value)
};
