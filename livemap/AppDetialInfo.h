#pragma once
// The host's device and version data.
#include <string>

#include "foundation/Reflection.h"

struct AppDetialInfo {
    std::string deviceID;
    std::string version_code;
    std::string version_name;
    // "formal" for production.
    std::string server_env;
    std::string hardware_ver;
    GS_RECORD(AppDetialInfo, "AppDetialInfo", deviceID, version_code, version_name, server_env, hardware_ver)
};
