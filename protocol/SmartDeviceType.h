#pragma once
// The kinds of device-service messages. A kind's member name travels in the
// envelope's msgType after the prefix "smartDevice.".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class SmartDeviceType : std::int32_t {
    UnkownException = 0,
    DeviceLoginReq = 1,
    DeviceLogonResult = 2,
    StudentLogonResult = 3,
    WebQorviAppLoginReq = 4,
    WebLogonResult = 5,
    WebQorviAppLogoutReq = 6,
    WebLogoutResult = 7,
    WebCarPageInfoResult = 8,
    RobotCallBusyResp = 9,
    RobotCallRefuseResp = 10,
    ScanQrCodeSuccessResult = 11,
    DeviceLogoutReq = 12,
    DeviceLogoutResult = 13,
    StudentLogoutReq = 14,
    StudentLogoutResult = 15,
    StudentKickoutResult = 16,
    InstructExecutionResult = 17,
    HeartbeatReq = 18,
    HeartbeatResult = 19,
    NotifyWebDeviceLogonResult = 20,
    NotifyWebDeviceLogoutResult = 21,
    StudentPageInfoMessage = 22,
    RobotMotionTrailResult = 23,
    RobotCallReqMessage = 24,
    RobotCallRefuseRespMessage = 25,
    TrainTaskCompleteResult = 26,
    RobotRoomCheckInReqMessage = 27,
    RobotRoomCheckOutReqMessage = 28,
    SystemInstruction = 29,
    SmartDeviceBreakResultResp = 30,
    RobotCallBusyRespMessage = 31,
    ForecastPassRateResult = 32,
    ForecastPassRateMessage = 33,
    RobotTrainingCourseRespMessage = 34,
    SmartDeviceWarnResp = 35,
    PhoneErrorCourseInfoResult = 36,
    ScreenAviReq = 37,
    ScreenAviResp = 38,
    VobStuRecordResp = 39,
    DeviceChangeSiteResp = 40,
    ScreenCallingHeartBeatReq = 41,
};

namespace protocol {

// Number of members; they hold the values 0 .. SmartDeviceTypeCount - 1.
inline constexpr int SmartDeviceTypeCount = 42;

// The prefix of every kind text the screen writes.
inline constexpr std::string_view KindPrefix = "smartDevice.";

// True when the value is one of the 42 members. A kind read from the wire can
// hold any 32-bit value (a decimal kind text), so check before relying on it.
bool IsMember(SmartDeviceType kind);

// The member's name, spelt as declared; empty for a value that is no member.
std::string_view KindName(SmartDeviceType kind);

// The member whose name equals `name` exactly (case-sensitive), if any.
std::optional<SmartDeviceType> KindFromName(std::string_view name);

// "smartDevice." followed by the member's name; empty for a value that is no
// member (only members are ever sent).
std::string KindText(SmartDeviceType kind);

// Reads the kind of a received envelope from its msgType: the text between
// the first and second "." (or after the only one), trimmed of white space,
// read as a member name (exact case) or else as a decimal 32-bit integer.
// Anything else, an empty text, a text without "." or a number outside 32
// bits gives 0 (UnkownException). The prefix before the dot is not checked.
// The result may be a value outside 0..41; IsMember tells.
SmartDeviceType KindFromMsgType(std::string_view msgType);

}  // namespace protocol
