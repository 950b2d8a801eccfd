/*
 * Hands each HTTP request to the chosen client and reports the outcome either through a completion
 * callback or through a shared record a routine can wait on. Fetch is built on Send, so both
 * follow the same path. Pin only edits the request, so it must run before the request is moved
 * into either of them.
 */
#include "net/HttpDoor.h"

#include <utility>

#include "engine/core/MainThread.h"
#include "net/LogRedaction.h"

namespace net {

engine::HttpRequestHandle HttpDoor::Send(engine::HttpRequest request, Completion done, engine::HttpClient* client) {
    // Request lines and replies may be logged by the caller: the filter first.
    LogRedaction::Install();
    return Client(client).Send(std::move(request), std::move(done));
}

std::shared_ptr<HttpFetch> HttpDoor::Fetch(engine::HttpRequest request, engine::HttpClient* client) {
    // The callback keeps its own reference to this record, so the caller may drop the returned
    // pointer before the reply comes.
    auto fetch = std::make_shared<HttpFetch>();
    fetch->handle = Send(
        std::move(request),
        [fetch](const engine::HttpResult& r) {
            // Stored before Complete, because a routine that resumes there reads it.
            fetch->result = r;
            fetch->op->Complete();
        },
        client);
    return fetch;
}

std::shared_ptr<HttpFetch> HttpDoor::Failed(std::string error) {
    auto fetch = std::make_shared<HttpFetch>();
    engine::MainThread::Post([fetch, error = std::move(error)] {
        fetch->result.error = error;
        fetch->op->Complete();
    });
    return fetch;
}

void HttpDoor::HostPort(const std::string& url, std::string& host, std::string& port) {
    std::size_t scheme = url.find("://");
    // Leaves both outputs untouched; Pin passes empty strings and then stops at its empty-host
    // check.
    if (scheme == std::string::npos) return;
    std::size_t begin = scheme + 3;
    std::size_t end = url.find_first_of("/?#", begin);
    std::string authority = url.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    if (std::size_t at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    std::size_t colon = authority.rfind(':');
    if (colon != std::string::npos && authority.find(']') == std::string::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    } else {
        host = authority;
        port = url.compare(0, 5, "https") == 0 ? "443" : "80";
    }
}

void HttpDoor::Pin(engine::HttpRequest& request, const HostLookup& lookup) {
    if (!lookup) return;
    std::string host, port;
    HostPort(request.url, host, port);
    if (host.empty()) return;
    if (std::optional<std::string> address = lookup(host); address && !address->empty())
        request.resolve.push_back(host + ":" + port + ":" + *address);
}

}  // namespace net
