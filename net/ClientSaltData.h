#pragma once
// The signing input of a typed request.
#include <string>

#include "foundation/Reflection.h"

struct ClientSaltData {
    std::string method;
    std::string url;
    std::string hr;
    std::string hdeviceid;
    std::string happid;
    std::string happver;
    GS_RECORD(ClientSaltData, "ServerCommon.ClientSaltData", method, url, hr, hdeviceid, happid, happver)
};
