#pragma once
// The speakers: sends what the sources mix to a sound device. Each frame's
// mixes are handed to the device's thread at the end of the frame
// (AudioOutputStream); the device plays them at its own rate, equal to a
// recording of the mix at that rate started when the device opened.
//
// No device (no sound server, CI): one "no audio device: <reason>" line and
// the program runs silent. A device that goes away is closed and opened again
// at most once every `reopenEvery` seconds of the loop's clock.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioMixTap.h"
#include "engine/audio/AudioOutputStream.h"

namespace engine {

class Loop;

struct AudioOutputOptions {
    std::string device;  // empty: the system's default
    AudioDeviceSpec wanted;
    float volume = 1.0f;      // 0..1, after the mix
    double latency = 0.1;     // seconds of sound ready before the device plays
    double maxLatency = 0.5;  // more ready than this is skipped
    double reopenEvery = 5.0;
};

class AudioOutput : public AudioMixTap {
public:
    // Opens the device on `backend` (an SdlAudioBackend when null); stays
    // attached to `loop` until destroyed, playing or silent.
    AudioOutput(Loop& loop, AudioOutputOptions options, std::unique_ptr<AudioBackend> backend = nullptr);
    ~AudioOutput() override;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // A device is open and pulling.
    bool playing() const { return stream_ != nullptr; }
    int rate() const { return stream_ ? stream_->rate() : 0; }
    void SetVolume(float volume);
    // The open hand-over (null while silent), for counters and tests.
    const AudioOutputStream* stream() const { return stream_.get(); }
    int reopenAttempts() const { return reopenAttempts_; }

    void Mix(const AudioClipPtr& clip, float from, float dt, float pitch, float gain, bool loop) override;

private:
    bool OpenDevice(std::string* error);
    void CloseDevice();
    void EndOfFrame();

    Loop& loop_;
    AudioOutputOptions options_;
    std::unique_ptr<AudioBackend> backend_;
    std::unique_ptr<AudioOutputStream> stream_;
    double start_ = 0;  // unscaled time where the device's timeline begins
    int hook_ = 0;
    bool lost_ = false;
    double lastAttempt_ = 0;
    int reopenAttempts_ = 0;
    bool reopenFailureLogged_ = false;
};

}  // namespace engine
