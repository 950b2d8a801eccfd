#pragma once
// The diagnostic text of a message, for log lines only.
#include <string>

namespace google::protobuf { class Message; }

namespace protocol {

// Compact proto3 JSON with the schema's field names: fields at their default
// are left out, 64-bit integers are quoted decimal texts, lists are arrays,
// unknown fields are left out. Credentials never appear: `ipPassword` (and a
// session `token`) is left out at every depth, lists included; the message
// itself is not changed. A bytes field shows its size, "<26 bytes>", instead
// of its content, since an envelope's payload may hold a roster with camera
// passwords in it.
std::string DiagnosticJson(const google::protobuf::Message& message);

}  // namespace protocol
