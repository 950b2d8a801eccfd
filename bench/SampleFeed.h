#pragma once
// A screen's motion samples at 30 fps as the socket's I/O thread queues
// them: car d gets one on every third frame (10 a second), the rounds of
// frames played over and over.
#include <cstdint>
#include <string>
#include <vector>

#include "net/MessageFactory.h"

namespace bench {

struct SampleFeed {
    std::vector<std::vector<std::string>> frames;  // [round][device], from Screen::Frames
    int devices = 0;
    std::int64_t frame = 0;

    // Queues this frame's samples; how many.
    int Queue() {
        const int round = static_cast<int>((frame / 3) % static_cast<std::int64_t>(frames.size()));
        int queued = 0;
        for (int d = static_cast<int>(frame % 3); d < devices; d += 3, ++queued) MessageFactory::OnMessage(frames[round][d]);
        ++frame;
        return queued;
    }
};

}  // namespace bench
