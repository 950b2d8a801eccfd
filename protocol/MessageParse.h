#pragma once
// Decoding with a reported failure instead of a bare flag.
#include <optional>
#include <string_view>

#include "protocol/Result.h"

namespace google::protobuf { class Message; }

namespace protocol {

// Clears `into` and decodes `bytes` into it. Gives the error (Malformed) when
// the bytes end inside a field, carry an invalid tag or wire type, nest too
// deep, or hold invalid UTF-8 in a text field; `into` is then left cleared
// rather than half filled.
std::optional<ProtocolError> ParseInto(google::protobuf::Message& into, std::string_view bytes);

// Decodes a whole message of type M.
template <class M>
Result<M> ParseAs(std::string_view bytes) {
    M message;
    if (auto error = ParseInto(message, bytes)) return std::move(*error);
    return message;
}

}  // namespace protocol
