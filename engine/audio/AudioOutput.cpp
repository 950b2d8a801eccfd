/*
 * Connects the mixer to a sound device. Each Mix call becomes a window on a timeline that begins
 * when the device opened, and the end-of-frame hook closes the frame so the device's thread can
 * take it. The same hook notices a lost device, closes it and retries later. While stream_ is
 * null, mixes are dropped.
 */
#include "engine/audio/AudioOutput.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Log.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/core/Loop.h"
#include "engine/core/Time.h"

namespace engine {

AudioOutput::AudioOutput(Loop& loop, AudioOutputOptions options, std::unique_ptr<AudioBackend> backend)
    : loop_(loop), options_(std::move(options)), backend_(std::move(backend)) {
    if (!backend_) backend_ = std::make_unique<SdlAudioBackend>();
    std::string error;
    // A failure here leaves lost_ false, so EndOfFrame does not retry; only a device that was once
    // open is reopened.
    if (!OpenDevice(&error)) Log::Warning("no audio device: " + error);
    AudioMixer::AddTap(this);
    hook_ = loop_.EndOfFrame().Add([this] { EndOfFrame(); });
}

AudioOutput::~AudioOutput() {
    // The hook and the tap go first, so neither can reach the stream while the device closes.
    loop_.EndOfFrame().Remove(hook_);
    AudioMixer::RemoveTap(this);
    CloseDevice();
}

bool AudioOutput::OpenDevice(std::string* error) {
    AudioDeviceSpec obtained;
    if (!backend_->Open(options_.device, options_.wanted, &obtained, error)) return false;
    AudioOutputStreamOptions o;
    o.rate = obtained.rate;
    // Counted at the rate the device gave, not the one asked for: 0.1 s at 48000 Hz is 4800
    // samples per channel.
    o.latency = static_cast<int>(std::lround(options_.latency * obtained.rate));
    o.maxLatency = static_cast<int>(std::lround(options_.maxLatency * obtained.rate));
    stream_ = std::make_unique<AudioOutputStream>(o);
    stream_->SetVolume(options_.volume);
    // The new stream counts from sample 0, so its timeline begins now, also after a reopening.
    start_ = Time::UnscaledTime();
    backend_->Start(stream_.get());
    Log::Info("audio device: " + backend_->Describe() + ", " + std::to_string(obtained.rate) + " Hz stereo");
    return true;
}

void AudioOutput::CloseDevice() {
    backend_->Close();  // the device's thread is done with the stream after this
    stream_.reset();
}

void AudioOutput::SetVolume(float volume) {
    options_.volume = std::isnan(volume) ? 1.0f : std::clamp(volume, 0.0f, 1.0f);
    if (stream_) stream_->SetVolume(options_.volume);
}

void AudioOutput::Mix(const AudioClipPtr& clip, float from, float dt, float pitch, float gain, bool loop) {
    if (!stream_) return;
    stream_->Add(AudioClipMix::Over(clip, from, dt, pitch, gain, loop, Time::UnscaledTime() - start_, stream_->rate()));
}

void AudioOutput::EndOfFrame() {
    const double now = Time::RealtimeSinceStartup();
    if (stream_) {
        stream_->EndFrame(std::llround((Time::UnscaledTime() - start_) * stream_->rate()));
        if (!backend_->Lost()) return;
        Log::Warning("audio device lost: " + backend_->Describe() + "; trying again every " +
                     std::to_string(static_cast<int>(options_.reopenEvery)) + " s");
        CloseDevice();
        lost_ = true;
        lastAttempt_ = now;
        reopenFailureLogged_ = false;
        return;
    }
    // With reopenEvery at 5, a device lost at 12 s is tried again in the first frame from 17 s on.
    if (!lost_ || now - lastAttempt_ < options_.reopenEvery) return;
    lastAttempt_ = now;
    ++reopenAttempts_;
    std::string error;
    if (OpenDevice(&error)) {
        lost_ = false;
    } else if (!reopenFailureLogged_) {
        reopenFailureLogged_ = true;
        Log::Warning("audio device: cannot open it again: " + error);
    }
}

}  // namespace engine
