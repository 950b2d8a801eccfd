#pragma once
// A host video record (declared; unused).
#include <string>

#include "foundation/Reflection.h"
#include "livemap/DataContent.h"

struct VideoData {
    DataContent data;
    std::string type;
    std::string from;
    GS_RECORD(VideoData, "VideoData", data, type, from)
};
