#pragma once
// A car pose with every member as text, as it arrives from JSON.
#include <string>

#include "foundation/Reflection.h"
#include "livemap/ModelInfo.h"

class JSModelInfo {
public:
    std::string id;
    std::string pos;
    std::string rot;
    std::string timestamp;
    std::string info;

    // Parses pos, rot and info; malformed text raises the JSON reader's error.
    ModelInfo ToModelInfo() const;

    GS_RECORD(JSModelInfo, "JSModelInfo", id, pos, rot, timestamp, info)
};
