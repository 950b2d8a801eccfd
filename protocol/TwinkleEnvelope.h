#pragma once
// The envelope of every WebSocket frame: one serialised TwinkleMessage per
// binary message, no length prefix. The screen writes msgType and bytesData
// and leaves token empty (so it is never on the wire).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/Result.h"
#include "protocol/SmartDeviceType.h"

class TwinkleMessage;
namespace google::protobuf { class Message; }

namespace protocol {

// Received frames below this size are dropped without decoding.
inline constexpr std::size_t MinFrameSize = 5;

// What a received frame holds.
struct Envelope {
    SmartDeviceType kind = SmartDeviceType::UnkownException;  // may be no member (IsMember)
    std::string msgType;   // the kind text as received
    std::string payload;   // bytesData: the serialised inner message
};

// The frame bytes for `inner` sent as `kind`. Fails with UnnamedKind for a
// value that is no member, and with WrongMessageType when the kind carries an
// inner message (MessageKinds.h) of another type than `inner`.
Result<std::string> Wrap(SmartDeviceType kind, const google::protobuf::Message& inner);

// The frame bytes for an already serialised payload sent as `kind`.
Result<std::string> WrapPayload(SmartDeviceType kind, std::string_view payload);

// Reads a received frame. Fails with TooShort below MinFrameSize and with
// Malformed when the bytes do not decode as a TwinkleMessage; the dispatcher
// handles the latter as kind 0 with an empty payload. The token is ignored;
// fields the envelope does not declare are tolerated.
Result<Envelope> Unwrap(std::string_view frame);

// The same reading into a kept envelope, whose storage is reused frame after
// frame; on failure `into` is left cleared.
std::optional<ProtocolError> UnwrapInto(std::string_view frame, TwinkleMessage& into);

}  // namespace protocol
