#pragma once
// Per-school patch list of one version.
#include <string>
#include <vector>

#include "content/SchoolPathcesList.h"
#include "foundation/Reflection.h"

struct SchoolPathcesInfo {
    std::string Version;
    std::vector<SchoolPathcesList> Pathces;
    GS_RECORD(SchoolPathcesInfo, "SchoolPathcesInfo", Version, Pathces)
};
