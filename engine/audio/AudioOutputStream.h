#pragma once
// The hand-over between the frame loop and the device's thread. The main
// thread adds each frame's clip mixes and closes the frame with the timeline
// sample it reached; the device thread mixes them into a ring and plays the
// timeline in order, as 16-bit stereo at the device's rate.
//
// Neither side waits on the other beyond moving a list under a short lock.
// The device starts playing once `latency` samples are ready. When it asks
// for more than is ready (a late frame), the rest is silence, never an older
// buffer, and it waits for `latency` again; sound that arrives for a moment
// already played is dropped. More than `maxLatency` ready (the device's clock
// is slower than the loop's) skips ahead to `latency`.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "engine/audio/AudioClipMix.h"

namespace engine {

struct AudioOutputStreamOptions {
    int rate = 48000;
    int latency = 4800;     // samples per channel
    int maxLatency = 24000;
    int maxPendingFrames = 64;  // frames the device has not taken yet; older ones are dropped
};

class AudioOutputStream {
public:
    explicit AudioOutputStream(AudioOutputStreamOptions options);
    AudioOutputStream(const AudioOutputStream&) = delete;
    AudioOutputStream& operator=(const AudioOutputStream&) = delete;

    int rate() const { return options_.rate; }

    // Main thread. A mix into the frame being built (empty ones are ignored).
    void Add(AudioClipMix mix);
    // Hands the frame over: the timeline is complete up to sample `end`.
    void EndFrame(std::int64_t end);
    // Output volume, 0..1, applied after the mix (1 leaves it untouched).
    void SetVolume(float volume);
    float volume() const { return volume_.load(); }

    // Device thread: fills `stereo` (left, right, left, ...) with what comes next.
    void Render(std::span<std::int16_t> stereo);

    // Counters, from any thread.
    std::int64_t underruns() const { return underruns_.load(); }
    std::int64_t droppedFrames() const { return droppedFrames_.load(); }
    std::int64_t playedSamples() const { return played_.load(); }

    // How the recorded mix writes a float sample as 16-bit PCM.
    static std::int16_t ToPcm16(float v);

private:
    struct Frame {
        std::int64_t end = 0;
        std::vector<AudioClipMix> mixes;
    };
    void Take(Frame& frame);  // device thread: into the ring
    void Skip(std::int64_t to);

    const AudioOutputStreamOptions options_;
    std::atomic<float> volume_{1.0f};
    std::atomic<std::int64_t> underruns_{0};
    std::atomic<std::int64_t> droppedFrames_{0};
    std::atomic<std::int64_t> played_{0};

    // Main thread only.
    Frame building_;

    std::mutex mutex_;  // guards pending_ and done_ only
    std::vector<Frame> pending_;
    std::vector<Frame> done_;  // taken by the device; freed on the main thread

    // Device thread only.
    std::vector<Frame> taking_;
    std::vector<float> ring_;  // stereo; every slot outside [cursor_, written_) is 0
    std::int64_t mask_ = 0;
    std::int64_t cursor_ = 0;   // next timeline sample to play
    std::int64_t written_ = 0;  // the timeline is complete below this
    bool primed_ = false;
};

}  // namespace engine
