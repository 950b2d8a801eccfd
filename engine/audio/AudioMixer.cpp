/*
 * Logs what sources report and, while recording, sums their sound into one stereo buffer. A single
 * mutex guards the events, the recording and the taps. Sources pass each stretch of play to Mix,
 * which forwards it to the taps and then adds it to the buffer at its place on a timeline that
 * starts at StartRecording. StopRecording takes the buffer out and encodes it.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/app/AtomicFile.h"
#include "engine/audio/AudioClipMix.h"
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
    std::vector<AudioMixTap*> taps;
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

// Drops the events only; a running recording and the taps go on.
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
        // The lock covers only taking the buffer; encoding runs after its release, so sources are
        // not held up.
        std::lock_guard lock(S().mutex);
        auto& s = S();
        if (!s.recording) return {};
        s.recording = false;
        // Silence up to now counts too.
        auto frames = static_cast<std::size_t>(std::max(0LL, std::llround((Time::UnscaledTime() - s.start) * s.rate)));
        // At 22050 Hz, 1.5 s is 33075 frames, so a shorter buffer is padded to 66150 floats.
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

void AudioMixer::Mix(const AudioClipPtr& clip, float from, float dt, float pitch, float gain, bool loop) {
    std::lock_guard lock(S().mutex);
    auto& s = S();
    // Taps are told whether or not a recording runs. The mutex is held and not recursive, so a tap
    // that called the mixer would deadlock.
    for (AudioMixTap* tap : s.taps) tap->Mix(clip, from, dt, pitch, gain, loop);
    if (!s.recording) return;
    const auto mix = AudioClipMix::Over(clip, from, dt, pitch, gain, loop, Time::UnscaledTime() - s.start, s.rate);
    if (mix.empty()) return;
    // Sized to the window's end, so a clip that stops early leaves zeros up to there.
    const auto need = static_cast<std::size_t>(2 * mix.k1);
    if (s.buffer.size() < need) s.buffer.resize(need, 0.0f);
    mix.ForEach([&](std::int64_t k, float l, float r) {
        s.buffer[static_cast<std::size_t>(2 * k)] += l;
        s.buffer[static_cast<std::size_t>(2 * k + 1)] += r;
    });
}

void AudioMixer::AddTap(AudioMixTap* tap) {
    std::lock_guard lock(S().mutex);
    if (tap && std::find(S().taps.begin(), S().taps.end(), tap) == S().taps.end()) S().taps.push_back(tap);
}

void AudioMixer::RemoveTap(AudioMixTap* tap) {
    // Mix holds the same mutex while it calls the taps, so once this returns the mixer no longer
    // uses the tap.
    std::lock_guard lock(S().mutex);
    std::erase(S().taps, tap);
}

}  // namespace engine
