#pragma once
// What came back. `ok` is true only for a finished transfer with a 2xx
// status; every failure names its step in `error` ("timeout: ...").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/http/HttpRequest.h"

namespace engine {

enum class HttpFailure {
    None = 0,
    Url,         // malformed URL
    Scheme,      // anything but http/https
    Resolve,
    Connect,
    Tls,
    Timeout,     // connect or request time-out
    Send,
    Receive,
    Write,       // download file could not be written
    HttpStatus,  // a reply arrived with a non-2xx status
    TooLarge,    // the reply body passed the client's cap (downloads to a file are not capped)
    Other,
};

std::string_view HttpFailureStep(HttpFailure failure);

struct HttpResult {
    bool ok = false;
    bool responded = false;          // a status line arrived (any status)
    int status = 0;                  // 0 when no reply arrived
    std::string body;                // empty for downloads (written to the file)
    HttpHeaders headers;             // of the final reply, in arrival order
    HttpFailure failure = HttpFailure::None;
    std::string error;               // "<step>: <detail>", empty when ok
    double elapsedSeconds = 0.0;
    std::int64_t contentLength = -1; // first "Content-Length" header, 64-bit; -1 when absent
    std::int64_t downloaded = 0;     // bytes written to the download file
    std::string effectiveUrl;

    // First header of that name, case-insensitive.
    std::optional<std::string> Header(std::string_view name) const;
};

// One finished request, for the request-record hook.
struct HttpRecord {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    int status = 0;
    bool ok = false;
    HttpFailure failure = HttpFailure::None;
    std::string error;
    double elapsedSeconds = 0.0;
};

}  // namespace engine
