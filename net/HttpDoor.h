#pragma once
// The system library's one way out to HTTP. Every request of net/, content/,
// livemap/, panels/, vehicle/ and managers/ leaves through Send or Fetch, so
// the rules that apply to all of them live here:
//  - the client: the shared one, or the one a caller's test seam names;
//  - time-outs: the request's own, else the client's defaults;
//  - TLS trust: the request's own CA file, else the client's (verification
//    is always on in the client);
//  - logging: the redaction filter is in place before anything is sent;
//  - the resolver pin: Pin() adds the HTTP-DNS address of the URL's host.
// HttpRquest, NetworkManager and the ServerAPI family are built on top of it.
// Completions run on the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/AsyncOperation.h"
#include "engine/http/HttpClient.h"

namespace net {

// A request a routine waits on: `co_await fetch->op`, then read `result`.
// The operation completes on the main thread, also on failure.
struct HttpFetch {
    std::shared_ptr<engine::AsyncOperation> op = engine::AsyncOperation::Create();
    engine::HttpResult result;
    engine::HttpRequestHandle handle;
    // Responded, transport ok and status 200.
    bool Good() const { return result.responded && result.ok && result.status == 200; }
};

class HttpDoor {
public:
    using Completion = std::function<void(const engine::HttpResult&)>;
    using HostLookup = std::function<std::optional<std::string>(const std::string& host)>;

    // `client` null: engine::HttpClient::Shared().
    static engine::HttpRequestHandle Send(engine::HttpRequest request, Completion done,
                                          engine::HttpClient* client = nullptr);
    static std::shared_ptr<HttpFetch> Fetch(engine::HttpRequest request, engine::HttpClient* client = nullptr);
    // A fetch that has already failed with `error` (completed on the main
    // thread, like any other failure).
    static std::shared_ptr<HttpFetch> Failed(std::string error);

    // Pins the URL's host to the address `lookup` gives (the URL text, the
    // Host header, SNI and the certificate check keep the host name).
    static void Pin(engine::HttpRequest& request, const HostLookup& lookup);
    // "host" and "port" of an http(s) URL (the scheme's port when none is written).
    static void HostPort(const std::string& url, std::string& host, std::string& port);

    static engine::HttpClient& Client(engine::HttpClient* client) {
        return client ? *client : engine::HttpClient::Shared();
    }
};

}  // namespace net
