#pragma once
// One patch of an application version: its own version text, the
// description the screen shows while downloading, and its files.
#include <string>
#include <vector>

#include "content/Patch.h"
#include "foundation/Reflection.h"

struct Pathces {
    std::string Version;
    std::string Des;
    std::vector<Patch> Files;
    GS_RECORD(Pathces, "Pathces", Version, Des, Files)
};
