/*
 * Builds and reads frames: a TwinkleMessage holding a kind text and the bytes of an inner message.
 * Wrap checks the inner type and serialises it, then hands the bytes to WrapPayload, which checks
 * the kind and encodes the envelope. Unwrap decodes through UnwrapInto and then derives the kind
 * from the received text. Failures come back as ProtocolError values.
 */
#include "protocol/TwinkleEnvelope.h"

#include <climits>

#include "protocol/MessageKinds.h"
#include "protocol/MessageParse.h"
#include "protocol/ProtobufLog.h"
#include "protocol/Smartdevice.pb.h"

namespace protocol {
namespace {

// Gives "kind 18 HeartbeatReq" for a member and plain "kind 99" for a value without a name, so
// error texts work for both.
std::string KindLabel(SmartDeviceType kind) {
    std::string label = "kind " + std::to_string(static_cast<std::int32_t>(kind));
    const std::string_view name = KindName(kind);
    if (!name.empty()) label.append(" ").append(name);
    return label;
}

}  // namespace

Result<std::string> WrapPayload(SmartDeviceType kind, std::string_view payload) {
    RouteProtobufLog();
    if (!IsMember(kind)) {
        return ProtocolError{ErrorCode::UnnamedKind, KindLabel(kind) + " has no name to send"};
    }
    TwinkleMessage envelope;
    envelope.set_msgtype(KindText(kind));
    envelope.set_bytesdata(payload.data(), payload.size());
    std::string frame;
    // Protobuf counts serialised sizes in int, so the whole envelope, not just the payload, has to
    // stay within INT_MAX.
    if (envelope.ByteSizeLong() > static_cast<std::size_t>(INT_MAX) ||
        !envelope.SerializeToString(&frame)) {
        return ProtocolError{ErrorCode::TooLarge, KindLabel(kind) + ": envelope too large to encode"};
    }
    return frame;
}

Result<std::string> Wrap(SmartDeviceType kind, const google::protobuf::Message& inner) {
    RouteProtobufLog();
    const google::protobuf::Message* expected = InnerPrototype(kind);
    // A null prototype skips the type check, so such a kind goes on with whatever inner message it
    // was given.
    if (expected != nullptr && expected->GetDescriptor() != inner.GetDescriptor()) {
        return ProtocolError{ErrorCode::WrongMessageType,
                             KindLabel(kind) + " carries " + expected->GetDescriptor()->full_name() +
                                 ", not " + inner.GetDescriptor()->full_name()};
    }
    std::string payload;
    if (inner.ByteSizeLong() > static_cast<std::size_t>(INT_MAX) || !inner.SerializeToString(&payload)) {
        return ProtocolError{ErrorCode::TooLarge,
                             KindLabel(kind) + ": " + inner.GetDescriptor()->full_name() +
                                 " too large to encode"};
    }
    return WrapPayload(kind, payload);
}

std::optional<ProtocolError> UnwrapInto(std::string_view frame, TwinkleMessage& into) {
    if (frame.size() < MinFrameSize) {
        // This path returns before the parse, so a reused envelope would otherwise still show the
        // previous frame's fields.
        into.Clear();
        return ProtocolError{ErrorCode::TooShort,
                             "frame of " + std::to_string(frame.size()) + " bytes is too short"};
    }
    return ParseInto(into, frame);
}

Result<Envelope> Unwrap(std::string_view frame) {
    TwinkleMessage decoded;
    if (auto error = UnwrapInto(frame, decoded)) return std::move(*error);
    Envelope envelope;
    // Read the kind before the next line moves the text out of the decoded message.
    envelope.kind = KindFromMsgType(decoded.msgtype());
    envelope.msgType = std::move(*decoded.mutable_msgtype());
    envelope.payload = std::move(*decoded.mutable_bytesdata());
    return envelope;
}

}  // namespace protocol
