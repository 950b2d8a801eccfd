#pragma once
// ws:// and wss:// URLs split into what the connect steps need.
#include <optional>
#include <string>

namespace engine {

struct WebSocketUrl {
    bool secure = false;
    std::string host;     // without brackets for IPv6 literals
    std::string port;     // "80" / "443" when the URL gives none
    std::string target;   // path and query, "/" when empty

    // Empty when the scheme is not ws/wss or the host is missing.
    static std::optional<WebSocketUrl> Parse(const std::string& url);
    // "host:port" as the Host header of the handshake carries it.
    std::string HostHeader() const;
};

}  // namespace engine
