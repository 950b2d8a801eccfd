#pragma once
// Per-car patch list of one version.
#include <string>
#include <vector>

#include "content/CarPathces.h"
#include "foundation/Reflection.h"

struct CarPathcesInfo {
    std::string Version;
    std::vector<CarPathces> Pathces;
    GS_RECORD(CarPathcesInfo, "CarPathcesInfo", Version, Pathces)
};
