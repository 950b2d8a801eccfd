#pragma once
// The way to the host application. Outbound calls name a host method with
// at most one text; inbound messages are handed to HostReceiver. One
// channel is installed for the process; none installed means no host (the
// calls' callers log that and make no call).
#include <memory>
#include <string>
#include <string_view>

#include "engine/host/HostMessage.h"

namespace engine {

class HostChannel {
public:
    virtual ~HostChannel() = default;

    // Main thread; synchronous; the host answers, if at all, with a message.
    virtual void Call(const HostCall& call) = 0;
    void Call(std::string method) { Call(HostCall{std::move(method), std::nullopt}); }
    void Call(std::string method, std::string arg) { Call(HostCall{std::move(method), std::move(arg)}); }

    static void Install(std::shared_ptr<HostChannel> channel);
    // The installed channel, or null.
    static std::shared_ptr<HostChannel> Current();
};

}  // namespace engine
