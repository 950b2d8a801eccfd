/*
 * Aborts a shared call or reports its state; an empty handle does nothing or answers false.
 */
#include "engine/http/HttpRequestHandle.h"

#include "engine/http/HttpCall.h"

namespace engine {

void HttpRequestHandle::Abort() {
    if (!call_) return;
    std::function<void()> cancel;
    {
        std::lock_guard lock(call_->mutex);
        if (call_->completed || call_->aborted.exchange(true)) return;
        cancel = call_->cancel;
    }
    // Runs after the lock is released, so cancel may take the call's mutex without deadlock.
    if (cancel) cancel();
}

bool HttpRequestHandle::Pending() const {
    if (!call_) return false;
    std::lock_guard lock(call_->mutex);
    return !call_->completed && !call_->aborted;
}

bool HttpRequestHandle::Aborted() const {
    return call_ && call_->aborted;
}

}  // namespace engine
