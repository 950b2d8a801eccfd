/*
 * The room settings sit two levels down, at result.config. An unfilled reply already holds code 0
 * and msg "OK", so those two values alone do not show that settings arrived.
 */
#pragma once
// Reply of the video-room configuration query.
#include <string>

#include "foundation/Reflection.h"

struct OpenViduData {
    std::string OPENVIDU_URL;
    std::string SESSIONID;
    std::string TOKEN_URL;
    std::string SYSTEM_PASSWORD;   // never logged
    GS_RECORD(OpenViduData, "OpenViduData", OPENVIDU_URL, SESSIONID, TOKEN_URL, SYSTEM_PASSWORD)
};

struct AndroidMesageA {
    OpenViduData config;
    GS_RECORD(AndroidMesageA, "AndroidMesageA", config)
};

struct AndroidMesage {
    int code = 0;
    std::string msg = "OK";
    AndroidMesageA result;
    GS_RECORD(AndroidMesage, "AndroidMesage", code, msg, result)
};
