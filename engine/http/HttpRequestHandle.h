#pragma once
// A weak handle on a request in flight. Dropping it does not cancel the
// request; Abort() does, and no callback of the request (completion,
// progress) starts once Abort has returned.
#include <memory>

namespace engine {

namespace detail {
struct HttpCall;
}

class HttpRequestHandle {
public:
    HttpRequestHandle() = default;

    // Any thread; safe to call repeatedly, after completion, or from inside
    // the request's own callback.
    void Abort();
    // Sent, not yet completed and not aborted.
    bool Pending() const;
    bool Aborted() const;
    explicit operator bool() const { return static_cast<bool>(call_); }

private:
    friend class HttpClient;
    explicit HttpRequestHandle(std::shared_ptr<detail::HttpCall> call) : call_(std::move(call)) {}
    std::shared_ptr<detail::HttpCall> call_;
};

}  // namespace engine
