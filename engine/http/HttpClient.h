#pragma once
// HTTP client on libcurl. One transfer thread drives every request of a
// client through the multi interface; completions are posted to the main
// thread. Only http and https are allowed (also for redirects), and TLS
// peer and host verification is always on.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/http/HttpRequest.h"
#include "engine/http/HttpRequestHandle.h"
#include "engine/http/HttpResult.h"

namespace engine {

struct HttpClientOptions {
    double timeoutSeconds = 30.0;         // default whole-request limit
    double connectTimeoutSeconds = 10.0;  // default connect limit
    std::string caFile;                   // extra trust anchor (tests: the simulator's CA)
    std::string userAgent = "GroundScreen";
    // Most bytes of a reply body kept in memory; a longer one is aborted as it
    // arrives (HttpFailure::TooLarge). Unset: the setting "http.maxReplyBytes"
    // (default kDefaultMaxReplyBytes). Downloads to a file are never capped.
    std::optional<std::int64_t> maxReplyBytes;
    static constexpr std::int64_t kDefaultMaxReplyBytes = 16 * 1024 * 1024;
};

class HttpClient {
public:
    using Completion = std::function<void(const HttpResult&)>;
    // Host name -> address to pin it to (HTTP-DNS). Called on the sending thread.
    using Resolver = std::function<std::optional<std::string>(const std::string& host)>;
    // Every finished, not aborted request; main thread, before the completion.
    using Tracker = std::function<void(const HttpRecord&)>;

    explicit HttpClient(HttpClientOptions options = {});
    // Drops every request in flight (no callback runs) and joins the thread.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Any thread. The completion runs on the main thread, once, unless the
    // request is aborted, its owner is gone, or the client is destroyed first.
    HttpRequestHandle Send(HttpRequest request, Completion completion);

    // Requests handed to the transfer thread and not finished yet.
    int InFlight() const;
    const HttpClientOptions& Options() const { return options_; }

    // Runs one request on the calling thread with its own handle (never
    // touches a client's transfer thread). Download progress is reported on
    // the calling thread.
    static HttpResult PerformBlocking(const HttpRequest& request, const HttpClientOptions& options = {});

    // The process-wide client, created on first use with the shared options.
    static HttpClient& Shared();
    static void SetSharedOptions(HttpClientOptions options);  // before the first Shared()

    // Hooks; empty by default (the resolver then finds nothing, no records).
    static void SetResolver(Resolver resolver);
    static void SetTracker(Tracker tracker);

    struct Core;

private:
    HttpClientOptions options_;
    std::shared_ptr<Core> core_;
};

}  // namespace engine
