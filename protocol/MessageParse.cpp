/*
 * Decodes bytes into an existing message and turns a failure into an error naming the type and the
 * byte count.
 */
#include "protocol/MessageParse.h"

#include <climits>
#include <string>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "protocol/ProtobufLog.h"

namespace protocol {

std::optional<ProtocolError> ParseInto(google::protobuf::Message& into, std::string_view bytes) {
    RouteProtobufLog();
    // The type's name only on failure: this runs for every frame.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        // ParseFromArray takes its length as an int, so larger sizes are turned away before the
        // cast below could change them.
        into.Clear();
        return ProtocolError{ErrorCode::TooLarge, into.GetDescriptor()->full_name() + ": " +
                                                      std::to_string(bytes.size()) + " bytes are too many to decode"};
    }
    if (!into.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
        // A failed parse can leave the fields read so far in place.
        into.Clear();
        return ProtocolError{ErrorCode::Malformed, into.GetDescriptor()->full_name() + ": " +
                                                       std::to_string(bytes.size()) + " bytes do not decode"};
    }
    return std::nullopt;
}

}  // namespace protocol
