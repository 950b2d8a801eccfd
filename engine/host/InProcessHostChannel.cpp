/*
 * Stands in for a host inside the process: Call records under the mutex and then informs the
 * listener, while Send uses the same HostReceiver queue as a real channel.
 */
#include "engine/host/InProcessHostChannel.h"

#include "engine/host/HostReceiver.h"

namespace engine {

void InProcessHostChannel::Call(const HostCall& call) {
    std::function<void(const HostCall&)> listener;
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
        listener = listener_;
    }
    // Runs on a copy with the mutex released, so the listener may use this channel again; the
    // mutex is not recursive.
    if (listener) listener(call);
}

std::vector<HostCall> InProcessHostChannel::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::string> InProcessHostChannel::Methods() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (auto& c : calls_) out.push_back(c.method);
    return out;
}

void InProcessHostChannel::Clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

void InProcessHostChannel::OnCall(std::function<void(const HostCall&)> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

void InProcessHostChannel::Send(std::string object, std::string method, std::string arg) {
    HostReceiver::Post(HostMessage{std::move(object), std::move(method), std::move(arg)});
}

}  // namespace engine
