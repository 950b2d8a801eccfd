#pragma once
// What the simulator saw and what its HTTP handlers answer.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace devicesim {

using ConnectionId = std::uint64_t;
using Headers = std::vector<std::pair<std::string, std::string>>;

// One HTTP request as it arrived (also the WebSocket upgrade request).
struct RecordedRequest {
    ConnectionId connection = 0;
    std::string method;   // "GET", "POST", ...
    std::string target;   // path and query as sent
    std::string path;     // target up to '?'
    std::string query;    // after '?', empty when none
    Headers headers;      // in arrival order
    std::string body;

    // First header of that name, case-insensitive.
    std::optional<std::string> Header(const std::string& name) const;
};

// One WebSocket message received from a client.
struct RecordedFrame {
    ConnectionId connection = 0;
    std::string bytes;
    bool binary = true;
};

struct HttpReply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    Headers headers;                      // extra headers, in order
    std::chrono::milliseconds delay{0};   // answer only after this long
    // HEAD replies only: the Content-Length to announce (default: body size).
    std::optional<std::uint64_t> contentLength;

    static HttpReply Json(std::string json, int status = 200);
    static HttpReply Text(std::string text, int status = 200);
};

}  // namespace devicesim
