#pragma once
// The patches published for one application version; the last one is current.
#include <string>
#include <vector>

#include "content/Pathces.h"
#include "foundation/Reflection.h"

struct VersionInfo {
    std::string Version;
    std::vector<::Pathces> Pathces;
    GS_RECORD(VersionInfo, "VersionInfo", Version, Pathces)
};
