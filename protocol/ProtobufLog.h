#pragma once
// Sends libprotobuf's own diagnostics (invalid UTF-8 in a text field, and the
// like) to engine::Log instead of standard error.

namespace protocol {

// Installs the route once; later calls do nothing. Every entry point of the
// protocol layer calls it, and the application may call it early at start-up.
void RouteProtobufLog();

}  // namespace protocol
