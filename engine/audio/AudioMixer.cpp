#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/app/AtomicFile.h"
#include "engine/audio/WaveFile.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

struct MixerState {
    std::mutex mutex;
    std::vector<AudioEvent> events;
    bool recording = false;
    int rate = 22050;
    double start = 0;
    std::vector<float> buffer;  // stereo, interleaved
};

MixerState& S() {
    static auto* s = new MixerState();
    return *s;
}

}  // namespace

std::vector<AudioEvent> AudioMixer::Events() {
    std::lock_guard lock(S().mutex);
    return S().events;
}

std::vector<std::string> AudioMixer::ClipsStarted() {
    std::lock_guard lock(S().mutex);
    std::vector<std::string> out;
    for (auto& e : S().events)
        if (e.kind == AudioEventKind::Start || e.kind == AudioEventKind::OneShot) out.push_back(e.clip);
    return out;
}

void AudioMixer::Clear() {
    std::lock_guard lock(S().mutex);
    S().events.clear();
}

void AudioMixer::StartRecording(int sampleRate) {
    std::lock_guard lock(S().mutex);
    auto& s = S();
    s.recording = true;
    s.rate = sampleRate > 0 ? sampleRate : 22050;
    s.start = Time::UnscaledTime();
    s.buffer.clear();
}

bool AudioMixer::IsRecording() {
    std::lock_guard lock(S().mutex);
    return S().recording;
}

std::vector<std::uint8_t> AudioMixer::StopRecording() {
    std::vector<float> buffer;
    int rate;
    {
        std::lock_guard lock(S().mutex);
        auto& s = S();
        if (!s.recording) return {};
        s.recording = false;
        // Silence up to now counts too.
        auto frames = static_cast<std::size_t>(std::max(0LL, std::llround((Time::UnscaledTime() - s.start) * s.rate)));
        if (s.buffer.size() < 2 * frames) s.buffer.resize(2 * frames, 0.0f);
        buffer.swap(s.buffer);
        rate = s.rate;
    }
    WaveFormat f{WaveFormat::Pcm, 2, rate, 16};
    return WaveFile::WriteSamples(f, buffer);  // clamps the sum of overlapping sounds
}

bool AudioMixer::StopRecordingTo(const std::string& path) {
    auto bytes = StopRecording();
    return AtomicFile::Write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void AudioMixer::Report(AudioEvent event) {
    std::lock_guard lock(S().mutex);
    S().events.push_back(std::move(event));
}

void AudioMixer::Mix(const AudioClip& clip, float from, float dt, float pitch, float gain, bool loop) {
    std::lock_guard lock(S().mutex);
    auto& s = S();
    if (!s.recording || dt <= 0 || clip.samples() == 0 || gain == 0.0f) return;
    const double end = Time::UnscaledTime() - s.start;
    const double begin = end - dt;
    long long k0 = std::llround(begin * s.rate), k1 = std::llround(end * s.rate);
    if (k0 < 0) k0 = 0;
    if (k1 <= k0) return;
    if (static_cast<long long>(s.buffer.size()) < 2 * k1) s.buffer.resize(static_cast<std::size_t>(2 * k1), 0.0f);
    const double len = clip.length();
    for (long long k = k0; k < k1; ++k) {
        double t = from + (static_cast<double>(k) / s.rate - begin) * pitch;
        if (t >= len) {
            if (!loop) break;
            t = std::fmod(t, len);
        }
        int frame = static_cast<int>(t * clip.frequency());
        float l = clip.Sample(frame, 0);
        float r = clip.channels() > 1 ? clip.Sample(frame, 1) : l;
        s.buffer[static_cast<std::size_t>(2 * k)] += l * gain;
        s.buffer[static_cast<std::size_t>(2 * k + 1)] += r * gain;
    }
}

}  // namespace engine
