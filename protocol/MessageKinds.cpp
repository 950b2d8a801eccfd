/*
 * Maps a kind to the protobuf message type it carries and decodes payloads into that type. The
 * switch in InnerPrototype is the single table: NewInnerMessage creates an object from its
 * prototype, and ParseInner fills that object through ParseInto. A kind added to the switch
 * therefore becomes creatable and decodable at once.
 */
#include "protocol/MessageKinds.h"

#include <string>

#include "protocol/MessageParse.h"
#include "protocol/ProtobufLog.h"
#include "protocol/Smartdevice.pb.h"

namespace protocol {

// The pointers refer to the generated types' shared default instances, so callers must neither
// delete nor modify them.
const google::protobuf::Message* InnerPrototype(SmartDeviceType kind) {
    using K = SmartDeviceType;
    switch (kind) {
        case K::WebQorviAppLoginReq: return &WebLoginReqMessage::default_instance();
        case K::WebQorviAppLogoutReq: return &WebLogoutReqMessage::default_instance();
        case K::WebCarPageInfoResult: return &WebCarPageInfoResultMessage::default_instance();
        case K::HeartbeatReq: return &::HeartbeatReq::default_instance();
        case K::NotifyWebDeviceLogonResult: return &NotifyWebDeviceLogonResultMessage::default_instance();
        case K::NotifyWebDeviceLogoutResult: return &NotifyWebDeviceLogoutResultMessage::default_instance();
        case K::StudentPageInfoMessage: return &::StudentPageInfoMessage::default_instance();
        case K::RobotMotionTrailResult: return &::RobotMotionTrailResult::default_instance();
        case K::RobotCallReqMessage: return &::RobotCallReqMessage::default_instance();
        case K::RobotRoomCheckInReqMessage: return &::RobotRoomCheckInReqMessage::default_instance();
        case K::RobotRoomCheckOutReqMessage: return &::RobotRoomCheckOutReqMessage::default_instance();
        case K::SystemInstruction: return &::SystemInstruction::default_instance();
        case K::SmartDeviceBreakResultResp: return &SystemBreakResultResp::default_instance();
        case K::RobotTrainingCourseRespMessage: return &::RobotTrainingCourseRespMessage::default_instance();
        case K::PhoneErrorCourseInfoResult: return &PhoneErrorCourseInfoResultMessage::default_instance();
        case K::ScreenAviReq: return &::ScreenAviReq::default_instance();
        case K::ScreenAviResp: return &::ScreenAviResp::default_instance();
        case K::ScreenCallingHeartBeatReq: return &ScreenCallingHeartbeatReqMessage::default_instance();
        // Catches both members without a payload type and numbers outside the enum, which a cast
        // can produce.
        default: return nullptr;
    }
}

std::unique_ptr<google::protobuf::Message> NewInnerMessage(SmartDeviceType kind) {
    const google::protobuf::Message* prototype = InnerPrototype(kind);
    if (prototype == nullptr) return nullptr;
    // New() makes an empty message of the prototype's concrete type, and the caller receives sole
    // ownership.
    return std::unique_ptr<google::protobuf::Message>(prototype->New());
}

Result<std::unique_ptr<google::protobuf::Message>> ParseInner(SmartDeviceType kind,
                                                               std::string_view payload) {
    RouteProtobufLog();
    // The kind is settled before the payload is looked at, so an unsupported kind reports
    // NoInnerMessage even when its bytes are malformed.
    auto message = NewInnerMessage(kind);
    if (!message) {
        const std::string_view name = KindName(kind);
        // The name is added only when there is one: kind 5 gives "kind 5 WebLogonResult carries no
        // inner message", and 99 gives "kind 99 carries no inner message".
        return ProtocolError{ErrorCode::NoInnerMessage,
                             "kind " + std::to_string(static_cast<std::int32_t>(kind)) +
                                 (name.empty() ? std::string() : " " + std::string(name)) +
                                 " carries no inner message"};
    }
    if (auto error = ParseInto(*message, payload)) return std::move(*error);
    return message;
}

}  // namespace protocol
