#pragma once
// A patch of one school's content. Declared for per-school patch lists.
#include <string>
#include <vector>

#include "content/Patch.h"
#include "foundation/Reflection.h"

struct SchoolPathces {
    std::string Des;
    int Version = 0;
    std::vector<Patch> Files;
    GS_RECORD(SchoolPathces, "SchoolPathces", Des, Version, Files)
};
