#pragma once
// Shared state between a request's handle, its transfer and the callbacks
// posted to the main thread. Internal to engine/http.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace engine::detail {

struct HttpCall {
    // Held while a callback runs and while Abort flips the flag, so a
    // callback is either finished or never starts. Recursive: a callback may
    // abort its own request.
    std::recursive_mutex mutex;
    std::atomic<bool> aborted{false};
    bool completed = false;             // guarded by mutex
    std::function<void()> cancel;       // removes the transfer; set once at send

    std::atomic<std::int64_t> received{0};
    std::atomic<std::int64_t> total{-1};
    std::atomic<bool> progressPending{false};
};

}  // namespace engine::detail
