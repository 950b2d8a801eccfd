#pragma once
// A request a panel routine waits on: the result is left in the fetch and its
// operation completes on the main thread. Service-given addresses go through
// IsHttpUrl first: only http and https are fetched.
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/AsyncOperation.h"
#include "engine/http/HttpClient.h"

namespace panels {

struct Fetch {
    std::shared_ptr<engine::AsyncOperation> op = engine::AsyncOperation::Create();
    engine::HttpResult result;
};

inline std::shared_ptr<Fetch> Send(engine::HttpRequest request) {
    auto fetch = std::make_shared<Fetch>();
    engine::HttpClient::Shared().Send(std::move(request), [fetch](const engine::HttpResult& r) {
        fetch->result = r;
        fetch->op->Complete();
    });
    return fetch;
}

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
