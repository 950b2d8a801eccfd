#pragma once
// A sound device inside the test: it opens with the rate it is given (or
// fails with the reason it is given), and plays only when the test pulls,
// keeping every sample it received. It can be made to go away.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioOutputStream.h"

struct InProcessDeviceState {
    int rate = 48000;
    std::string failure;  // non-empty: Open fails with it
    bool lost = false;
    int opens = 0;
    int closes = 0;
    std::string device;  // the name it was opened with
    engine::AudioOutputStream* stream = nullptr;
    std::vector<std::int16_t> received;  // stereo
    std::vector<std::int16_t> last;

    // One pull of the device's thread; returns what it got.
    std::vector<std::int16_t> Pull(std::int64_t samples) {
        // A real device hands over the buffer it played last: whatever the
        // stream does not write would be heard again.
        std::vector<std::int16_t> out(static_cast<std::size_t>(2 * samples), 12345);
        for (std::size_t i = 0; i < out.size() && i < last.size(); ++i) out[i] = last[i];
        if (stream) stream->Render(out);
        if (!out.empty()) last = out;
        received.insert(received.end(), out.begin(), out.end());
        return out;
    }
};

class InProcessDevice : public engine::AudioBackend {
public:
    explicit InProcessDevice(std::shared_ptr<InProcessDeviceState> state) : s_(std::move(state)) {}
    bool Open(const std::string& device, const engine::AudioDeviceSpec&, engine::AudioDeviceSpec* obtained,
              std::string* error) override {
        ++s_->opens;
        if (!s_->failure.empty()) {
            *error = s_->failure;
            return false;
        }
        s_->device = device;
        s_->lost = false;
        *obtained = engine::AudioDeviceSpec{s_->rate, 512};
        return true;
    }
    void Start(engine::AudioOutputStream* stream) override { s_->stream = stream; }
    void Close() override {
        if (s_->stream) ++s_->closes;
        s_->stream = nullptr;
    }
    bool Lost() const override { return s_->lost; }
    std::string Describe() const override { return "in-process: " + (s_->device.empty() ? "default" : s_->device); }

private:
    std::shared_ptr<InProcessDeviceState> s_;
};
