#pragma once
// Builders of every message the screen sends to the device service: each
// fills a message from the session state, wraps it in a pooled envelope and
// hands the bytes to AsyncWebClient. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/DateTime.h"
#include "protocol/SmartDeviceType.h"

namespace google::protobuf {
class Message;
}
class RobotCallReqMessage;
class RobotRoomCheckInReqMessage;
class RobotRoomCheckOutReqMessage;

class SocketHelper {
public:
    SocketHelper() = delete;

    // Cleared by the first login request.
    static inline bool isFirstLogin = true;
    // The local time now as milliseconds of the local calendar since
    // 1970-01-01 00:00 (the platform clock; tests set their own).
    static inline std::function<std::int64_t()> localNowMs;

    static bool IsConnected();
    // Nothing happens for a null message.
    static void SendAsync(SmartDeviceType kind, const google::protobuf::Message* message,
                          std::function<void(bool)> completed = {});
    static void WSDeviceLogin(std::function<void(bool)> unused = {});
    static void AndroidLogingReq();
    static void AndroidDeviceLogout();
    // index 1..3 is the instruction (2 apply, 3 release); the selected device is named.
    static void AndroidBrake(int index, const std::string& devideid, std::function<void(bool)> sucess);
    static void AndroidTalk(const std::string& talkId, const std::string& talkMessage);
    static void SendIPCCall(const std::string& par);
    static void AudioCallReqConnect(const RobotCallReqMessage& message);
    static void RobotRoomCheckIn(const RobotRoomCheckInReqMessage& message);
    static void RobotRoomCheckOut(const RobotRoomCheckOutReqMessage& message);
    // The screen's own motion sample from a pose record's position, rotation and car-state texts.
    static void UploadRobotMotionTrailResult(const std::string& pos, const std::string& rot, const std::string& info,
                                             const std::string& uploadType);
    // Milliseconds of (local time - 8 h) since 1970-01-01.
    static std::int64_t DateConvert();
    // 1970-01-01 UTC + java_ticks ms + 8 h.
    static DateTime DateConvert(std::int64_t java_ticks);
};
