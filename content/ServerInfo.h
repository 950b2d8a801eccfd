#pragma once
// The patch server's version file ("ServerInfo.xml"); the local copy
// ("LocalInfo.xml") has the same shape.
#include <vector>

#include "content/VersionInfo.h"
#include "foundation/Reflection.h"

struct ServerInfo {
    std::vector<VersionInfo> GameVersion;
    GS_RECORD(ServerInfo, "ServerInfo", GameVersion)
};
