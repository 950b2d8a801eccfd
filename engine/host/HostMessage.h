#pragma once
// What travels between the host application and us: inbound messages name a
// scene object, one of its methods and one text argument; outbound calls
// name a host method with at most one text.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct HostMessage {
    std::string object;
    std::string method;
    std::string arg;
    bool operator==(const HostMessage&) const = default;
};

struct HostCall {
    std::string method;
    std::optional<std::string> arg;  // none: a call without arguments
    bool operator==(const HostCall&) const = default;
};

// One inbound JSON line {"object":…,"method":…,"arg":…}. "object" and
// "method" are required non-empty texts; a missing or null "arg" is the
// empty text, a non-text "arg" is passed as its JSON text. Nothing (and the
// reason in error) for anything else, also for a line nested deeper than
// kMaxJsonDepth (engine/core/JsonDepth.h).
std::optional<HostMessage> ParseHostLine(std::string_view line, std::string* error = nullptr);
std::string HostMessageLine(const HostMessage& message);
// One outbound JSON line {"call":…} or {"call":…,"arg":…}, no newline.
std::string HostCallLine(const HostCall& call);

}  // namespace engine
