#pragma once
// Which inner message each kind carries in the envelope's bytesData.
//
//   4 WebLoginReqMessage            23 RobotMotionTrailResult
//   6 WebLogoutReqMessage           24 RobotCallReqMessage
//   8 WebCarPageInfoResultMessage   27 RobotRoomCheckInReqMessage
//  18 HeartbeatReq                  28 RobotRoomCheckOutReqMessage
//  20 NotifyWebDeviceLogonResultMessage   29 SystemInstruction
//  21 NotifyWebDeviceLogoutResultMessage  30 SystemBreakResultResp
//  22 StudentPageInfoMessage        34 RobotTrainingCourseRespMessage
//  36 PhoneErrorCourseInfoResultMessage   37 ScreenAviReq
//  38 ScreenAviResp                 41 ScreenCallingHeartbeatReqMessage
//
// Kinds 0, 2, 5, 7 and 25 are handled without reading their payload, and the
// other kinds are neither sent nor handled: none of them has an entry.
#include <memory>
#include <string_view>

#include "protocol/Result.h"
#include "protocol/SmartDeviceType.h"

namespace google::protobuf { class Message; }

namespace protocol {

// The default instance of the kind's inner message; null when the kind has
// none, including values that are no member.
const google::protobuf::Message* InnerPrototype(SmartDeviceType kind);

// A fresh, empty inner message for the kind; null when the kind has none.
std::unique_ptr<google::protobuf::Message> NewInnerMessage(SmartDeviceType kind);

// Decodes a payload as the kind's inner message. Fails with NoInnerMessage for
// a kind without one, Malformed for bytes that do not decode.
Result<std::unique_ptr<google::protobuf::Message>> ParseInner(SmartDeviceType kind,
                                                               std::string_view payload);

}  // namespace protocol
