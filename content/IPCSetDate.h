#pragma once
// A camera's access record as the resource service describes it. Kept for
// the wire format; nothing reads it yet. The password never goes to a log.
#include <string>

struct IPCSetDate {
    std::string videoProtocols;
    std::string ipAddress;
    std::string ipPort;
    std::string account;
    std::string password;
};
