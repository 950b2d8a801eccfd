/*
 * Converts between kind values, their names and the dotted msgType text. One name table, indexed
 * by the enum's numeric value, serves both directions. KindText puts the prefix before a name;
 * KindFromMsgType cuts out the part after the first dot and tries it as a name, then as a number.
 */
#include "protocol/SmartDeviceType.h"

#include <array>
#include <charconv>

namespace protocol {
namespace {

// The position is the value: "HeartbeatReq" sits at index 18 and so names kind 18. Inserting or
// reordering entries shifts the meaning of those that follow.
constexpr std::array<std::string_view, SmartDeviceTypeCount> kNames = {
    "UnkownException",
    "DeviceLoginReq",
    "DeviceLogonResult",
    "StudentLogonResult",
    "WebQorviAppLoginReq",
    "WebLogonResult",
    "WebQorviAppLogoutReq",
    "WebLogoutResult",
    "WebCarPageInfoResult",
    "RobotCallBusyResp",
    "RobotCallRefuseResp",
    "ScanQrCodeSuccessResult",
    "DeviceLogoutReq",
    "DeviceLogoutResult",
    "StudentLogoutReq",
    "StudentLogoutResult",
    "StudentKickoutResult",
    "InstructExecutionResult",
    "HeartbeatReq",
    "HeartbeatResult",
    "NotifyWebDeviceLogonResult",
    "NotifyWebDeviceLogoutResult",
    "StudentPageInfoMessage",
    "RobotMotionTrailResult",
    "RobotCallReqMessage",
    "RobotCallRefuseRespMessage",
    "TrainTaskCompleteResult",
    "RobotRoomCheckInReqMessage",
    "RobotRoomCheckOutReqMessage",
    "SystemInstruction",
    "SmartDeviceBreakResultResp",
    "RobotCallBusyRespMessage",
    "ForecastPassRateResult",
    "ForecastPassRateMessage",
    "RobotTrainingCourseRespMessage",
    "SmartDeviceWarnResp",
    "PhoneErrorCourseInfoResult",
    "ScreenAviReq",
    "ScreenAviResp",
    "VobStuRecordResp",
    "DeviceChangeSiteResp",
    "ScreenCallingHeartBeatReq",
};

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Returns a narrower view of the same characters, so the caller's text must outlive it.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// A whole decimal 32-bit integer with an optional sign, or nothing.
std::optional<std::int32_t> ParseDecimal(std::string_view text) {
    // from_chars accepts a minus but no plus, so a plus is removed here. Without the second check
    // "+-5" would then read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
    // Both checks are needed: "12a" converts but stops before the end, while 2147483648 is
    // consumed whole and reported as out of range.
    if (ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

bool IsMember(SmartDeviceType kind) {
    const auto value = static_cast<std::int32_t>(kind);
    return value >= 0 && value < SmartDeviceTypeCount;
}

std::string_view KindName(SmartDeviceType kind) {
    // Guards the table index, since a kind may be a cast from any number.
    if (!IsMember(kind)) return {};
    return kNames[static_cast<std::size_t>(kind)];
}

// Matches exactly, case included, by searching the table from the front.
std::optional<SmartDeviceType> KindFromName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) return static_cast<SmartDeviceType>(i);
    }
    return std::nullopt;
}

std::string KindText(SmartDeviceType kind) {
    const std::string_view name = KindName(kind);
    // A non-member yields an empty text rather than a bare prefix.
    if (name.empty()) return {};
    std::string text;
    text.reserve(KindPrefix.size() + name.size());
    text.append(KindPrefix).append(name);
    return text;
}

// Only the part between the first and second dot counts: "A.HeartbeatReq.B" gives HeartbeatReq,
// and so does "A. 18 ", through trimming and the number. Without a dot the result is
// UnkownException.
SmartDeviceType KindFromMsgType(std::string_view msgType) {
    const std::size_t first = msgType.find('.');
    if (first == std::string_view::npos) return SmartDeviceType::UnkownException;
    std::string_view part = msgType.substr(first + 1);
    const std::size_t second = part.find('.');
    if (second != std::string_view::npos) part = part.substr(0, second);
    part = Trim(part);
    if (auto member = KindFromName(part)) return *member;
    // The number is not range-checked, so "A.99" returns a value that is no member; callers
    // needing a member must test it with IsMember.
    if (auto number = ParseDecimal(part)) return static_cast<SmartDeviceType>(*number);
    return SmartDeviceType::UnkownException;
}

}  // namespace protocol
