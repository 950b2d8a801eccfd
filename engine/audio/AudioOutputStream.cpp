/*
 * Hands mixed sound from the main loop to the device's thread. Add collects a frame's windows,
 * EndFrame queues them under the mutex, and Render swaps the queue out, mixes it into a ring and
 * converts what is ready to 16-bit samples. Positions count samples per channel on the stream's
 * timeline: cursor_ is the next to play, written_ the end of what is mixed. After construction
 * only Render and its helpers touch the ring, so it needs no lock.
 */
#include "engine/audio/AudioOutputStream.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

std::int64_t RingSizeFor(const AudioOutputStreamOptions& o) {
    // Room for the most that may be ready plus one long frame (a third of a second).
    const std::int64_t need = static_cast<std::int64_t>(o.maxLatency) + o.rate / 2 + 1;
    // A power of two lets a mask pick the slot: at 48000 Hz with maxLatency 24000, need is 48001
    // and the ring holds 65536 frames.
    std::int64_t size = 1024;
    while (size < need) size <<= 1;
    return size;
}

// The order matters: latency is bounded by the checked rate, and maxLatency must stay above the
// checked latency.
AudioOutputStreamOptions Checked(AudioOutputStreamOptions o) {
    o.rate = std::clamp(o.rate, 1000, 768000);
    o.latency = std::clamp(o.latency, 0, o.rate * 5);
    o.maxLatency = std::clamp(o.maxLatency, o.latency + 1, o.rate * 10);
    o.maxPendingFrames = std::max(o.maxPendingFrames, 1);
    return o;
}

}  // namespace

AudioOutputStream::AudioOutputStream(AudioOutputStreamOptions options) : options_(Checked(options)) {
    const std::int64_t size = RingSizeFor(options_);
    ring_.assign(static_cast<std::size_t>(2 * size), 0.0f);
    mask_ = size - 1;
    // Reserved up front so that Render need not allocate on the device's thread when it swaps
    // queues or hands frames back.
    pending_.reserve(static_cast<std::size_t>(options_.maxPendingFrames));
    done_.reserve(static_cast<std::size_t>(2 * options_.maxPendingFrames));
    taking_.reserve(static_cast<std::size_t>(options_.maxPendingFrames));
}

std::int16_t AudioOutputStream::ToPcm16(float s) {
    const float v = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
    // 1.0 becomes 32768, one past the type's range, and is clamped to 32767; -1.0 fits as -32768.
    const long long q = std::llround(static_cast<double>(v) * 32768.0);
    return static_cast<std::int16_t>(std::clamp(q, -32768LL, 32767LL));
}

void AudioOutputStream::SetVolume(float volume) {
    volume_ = std::isnan(volume) ? 1.0f : std::clamp(volume, 0.0f, 1.0f);
}

void AudioOutputStream::Add(AudioClipMix mix) {
    if (!mix.empty()) building_.mixes.push_back(std::move(mix));
}

void AudioOutputStream::EndFrame(std::int64_t end) {
    building_.end = end;
    // Declared outside the locked block, so the old frames are destroyed after the mutex is
    // released.
    std::vector<Frame> freed;
    {
        std::lock_guard lock(mutex_);
        if (pending_.size() >= static_cast<std::size_t>(options_.maxPendingFrames)) {
            // The device has stopped taking frames: the oldest is never heard.
            done_.push_back(std::move(pending_.front()));
            pending_.erase(pending_.begin());
            ++droppedFrames_;
        }
        pending_.push_back(std::move(building_));
        freed.swap(done_);
        // The swap left done_ without capacity.
        done_.reserve(static_cast<std::size_t>(2 * options_.maxPendingFrames));
    }
    building_ = Frame{};
    // The clips the device is done with are released here, not on its thread.
}

void AudioOutputStream::Skip(std::int64_t to) {
    const std::int64_t size = mask_ + 1;
    const std::int64_t filled = std::min(std::max<std::int64_t>(written_ - cursor_, 0), size);
    // Skipped slots are cleared because a later lap adds to them: with cursor_ 1000, written_ 3000
    // and a target of 2500, 1500 frames are zeroed and 500 stay.
    for (std::int64_t i = 0; i < filled && cursor_ + i < to; ++i) {
        const auto slot = static_cast<std::size_t>((cursor_ + i) & mask_);
        ring_[2 * slot] = ring_[2 * slot + 1] = 0.0f;
    }
    cursor_ = to;
    written_ = std::max(written_, cursor_);
}

void AudioOutputStream::Take(Frame& frame) {
    // With latency 4800 and maxLatency 24000, a frame ending 30000 past the cursor moves it on by
    // 25200, leaving 4800 to play.
    if (frame.end - cursor_ > options_.maxLatency) Skip(frame.end - options_.latency);
    const std::int64_t limit = cursor_ + mask_ + 1;
    for (const auto& mix : frame.mixes) {
        mix.ForEach([&](std::int64_t k, float l, float r) {
            if (k < cursor_ || k >= limit) return;  // already played / beyond the ring
            const auto slot = static_cast<std::size_t>(k & mask_);
            ring_[2 * slot] += l;
            ring_[2 * slot + 1] += r;
        });
    }
    written_ = std::max(written_, std::min(frame.end, limit));
}

void AudioOutputStream::Render(std::span<std::int16_t> stereo) {
    {
        std::lock_guard lock(mutex_);
        taking_.swap(pending_);
    }
    for (auto& frame : taking_) Take(frame);
    if (!taking_.empty()) {
        std::lock_guard lock(mutex_);
        for (auto& frame : taking_) done_.push_back(std::move(frame));
    }
    taking_.clear();

    const std::int64_t frames = static_cast<std::int64_t>(stereo.size() / 2);
    const std::int64_t ready = written_ - cursor_;
    // Until latency samples are ready the cursor stands still and the output is silent.
    if (!primed_ && ready >= options_.latency) primed_ = true;
    const std::int64_t n = primed_ ? std::min(frames, ready) : 0;
    const float volume = volume_.load();
    for (std::int64_t i = 0; i < n; ++i) {
        const auto slot = static_cast<std::size_t>((cursor_ + i) & mask_);
        float& l = ring_[2 * slot];
        float& r = ring_[2 * slot + 1];
        stereo[static_cast<std::size_t>(2 * i)] = ToPcm16(volume == 1.0f ? l : l * volume);
        stereo[static_cast<std::size_t>(2 * i + 1)] = ToPcm16(volume == 1.0f ? r : r * volume);
        // Take adds to what a slot holds, so a played one must be zero before the next lap.
        l = r = 0.0f;
    }
    cursor_ += n;
    played_ += n;
    std::fill(stereo.begin() + 2 * n, stereo.end(), std::int16_t{0});
    if (primed_ && n < frames) {
        // Running dry means waiting for the full latency again, so one shortage counts once
        // however many silent pulls follow.
        primed_ = false;
        ++underruns_;
    }
}

}  // namespace engine
