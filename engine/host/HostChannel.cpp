#include "engine/host/HostChannel.h"

#include <mutex>
#include <utility>

namespace engine {
namespace {

std::mutex gMutex;
std::shared_ptr<HostChannel>& Slot() {
    static auto* slot = new std::shared_ptr<HostChannel>();
    return *slot;
}

}  // namespace

void HostChannel::Install(std::shared_ptr<HostChannel> channel) {
    std::shared_ptr<HostChannel> old;
    {
        std::lock_guard lock(gMutex);
        old = std::exchange(Slot(), std::move(channel));
    }
    // `old` is released outside the lock: a channel may join its thread.
}

std::shared_ptr<HostChannel> HostChannel::Current() {
    std::lock_guard lock(gMutex);
    return Slot();
}

}  // namespace engine
