#include "engine/websocket/WebSocketUrl.h"

#include <algorithm>
#include <cctype>

namespace engine {

std::optional<WebSocketUrl> WebSocketUrl::Parse(const std::string& url) {
    WebSocketUrl out;
    auto sep = url.find("://");
    if (sep == std::string::npos) return std::nullopt;
    std::string scheme = url.substr(0, sep);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme == "ws") out.secure = false;
    else if (scheme == "wss") out.secure = true;
    else return std::nullopt;
    std::string rest = url.substr(sep + 3);
    auto slash = rest.find_first_of("/?");
    std::string authority = rest.substr(0, slash);
    out.target = slash == std::string::npos ? "/" : rest.substr(slash);
    if (out.target.front() == '?') out.target.insert(0, "/");
    if (authority.find('@') != std::string::npos) return std::nullopt;  // no credentials in the URL
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string::npos) return std::nullopt;
        out.host = authority.substr(1, close - 1);
        std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            out.port = after.substr(1);
        }
    } else {
        auto colon = authority.rfind(':');
        // Without a colon rfind gives npos, and substr then takes the whole authority as host.
        out.host = authority.substr(0, colon);
        if (colon != std::string::npos) out.port = authority.substr(colon + 1);
    }
    if (out.host.empty()) return std::nullopt;
    if (out.port.empty()) out.port = out.secure ? "443" : "80";
    // The length test runs before stoi, which therefore sees at most five digits and cannot
    // overflow.
    if (!std::all_of(out.port.begin(), out.port.end(), [](unsigned char c) { return std::isdigit(c); }) ||
        out.port.size() > 5 || std::stoi(out.port) > 65535)
        return std::nullopt;
    return out;
}

std::string WebSocketUrl::HostHeader() const {
    bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + port;
}

}  // namespace engine
