#pragma once
// The last logout notice of the device service.
#include <string>

struct LogOut {
    std::string deviceId;
    std::string userId;
};
