#pragma once
// The stream request handed to the host's player: where to draw the video
// and its notice, whose car it is, and either the car camera's access data
// or the video room's configuration. Member names and order are fixed.
#include <string>

#include "foundation/Reflection.h"

struct SetAndroidData {
    std::string x = "0";
    std::string y = "0";
    std::string width = "0";
    std::string height = "0";
    std::string room_tips_x = "0";
    std::string room_tips_y = "0";
    std::string room_tips_width = "0";
    std::string room_tips_height = "0";
    std::string userId;
    std::string OPENVIDU_URL;
    std::string SESSIONID;
    std::string TOKEN_URL;
    std::string SYSTEM_PASSWORD;   // never logged
    std::string studentName;
    std::string videoProtocols = "0";
    std::string ipAddress;
    std::string ipPort;
    std::string account;
    std::string password;          // camera password: never logged
    std::string rtspAddress;
    std::string deviceID;

    void Init() { *this = SetAndroidData{}; }
    // "1" for a camera stream, "0" for the video room.
    void SetvideoProtocols(const std::string& ipc) { videoProtocols = ipc.empty() ? "0" : "1"; }

    GS_RECORD(SetAndroidData, "SetAndroidData", x, y, width, height, room_tips_x, room_tips_y, room_tips_width,
              room_tips_height, userId, OPENVIDU_URL, SESSIONID, TOKEN_URL, SYSTEM_PASSWORD, studentName,
              videoProtocols, ipAddress, ipPort, account, password, rtspAddress, deviceID)
};
