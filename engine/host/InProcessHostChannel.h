#pragma once
// A host living in the same process (tests, the simulator): records every
// call, can answer through a callback, and sends messages as a host would.
#include <functional>
#include <mutex>
#include <vector>

#include "engine/host/HostChannel.h"

namespace engine {

class InProcessHostChannel : public HostChannel {
public:
    void Call(const HostCall& call) override;
    using HostChannel::Call;

    std::vector<HostCall> Calls() const;
    std::vector<std::string> Methods() const;  // the calls' method names in order
    void Clear();
    // Runs on every call, after it is recorded (e.g. to answer with a message).
    void OnCall(std::function<void(const HostCall&)> listener);

    // As the host: queues a message for the main thread (any thread).
    void Send(std::string object, std::string method, std::string arg = {});

private:
    mutable std::mutex mutex_;
    std::vector<HostCall> calls_;
    std::function<void(const HostCall&)> listener_;
};

}  // namespace engine
