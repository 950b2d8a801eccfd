#pragma once
// The host's network notice: "1" the network is available.
#include <string>

#include "foundation/Reflection.h"

struct NetWorkStatus {
    std::string networkStatus;
    GS_RECORD(NetWorkStatus, "NetWorkStatus", networkStatus)
};
