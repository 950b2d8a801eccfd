#pragma once
// A patch of one car model's content.
#include <string>
#include <vector>

#include "content/Patch.h"
#include "foundation/Reflection.h"

struct CarPathces {
    std::string key;
    int Version = 0;
    std::string Des;
    std::vector<Patch> Files;
    GS_RECORD(CarPathces, "CarPathces", key, Version, Des, Files)
};
