#pragma once
// The models-in-use file (declared; the file is only logged).
#include <string>
#include <vector>

#include "foundation/Reflection.h"
#include "livemap/AreasItem.h"

struct ModelsConfig {
    std::string jxId;
    bool isCamMode = false;
    std::vector<AreasItem> areas;
    GS_RECORD(ModelsConfig, "ModelsConfig", jxId, isCamMode, areas)
};
