#pragma once
// A request a panel routine waits on, through the HTTP door: the result is
// left in the fetch and its operation completes on the main thread. Service-given addresses go through
// IsHttpUrl first: only http and https are fetched.
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "net/HttpDoor.h"

namespace panels {

// The panels' name for the door's fetch: `co_await fetch->op`, then `result`.
using Fetch = net::HttpFetch;

inline std::shared_ptr<Fetch> Send(engine::HttpRequest request) { return net::HttpDoor::Fetch(std::move(request)); }

// "http://" or "https://", in any case.
inline bool IsHttpUrl(const std::string& url) {
    auto starts = [&](const char* prefix) {
        const std::size_t n = std::strlen(prefix);
        if (url.size() < n) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    return starts("http://") || starts("https://");
}

}  // namespace panels
