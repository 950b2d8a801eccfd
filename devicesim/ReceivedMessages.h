#pragma once
// The WebSocket frames a simulator server received of one message kind,
// decoded, in arrival order; frames of other kinds or broken envelopes are
// passed over.
#include <vector>

#include "devicesim/Server.h"
#include "protocol/TwinkleEnvelope.h"

namespace devicesim {

template <class M>
std::vector<M> ReceivedMessages(const Server& server, SmartDeviceType kind) {
    std::vector<M> out;
    for (const RecordedFrame& f : server.Frames()) {
        auto e = protocol::Unwrap(f.bytes);
        if (!e || e.Value().kind != kind) continue;
        out.emplace_back().ParseFromString(e.Value().payload);
    }
    return out;
}

}  // namespace devicesim
