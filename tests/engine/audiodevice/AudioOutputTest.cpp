// The speakers receive the recorded mix: each scenario plays through an
// in-process device that pulls after every frame, while the mixer records at
// the device's rate from the same moment; the bytes must be equal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "devicesim/SpeechService.h"
#include "engine/app/Log.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Mp3Decoder.h"
#include "engine/audio/WaveFile.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "tests/engine/audiodevice/InProcessDevice.h"

using engine::AudioListener;
using engine::AudioMixer;
using engine::AudioSource;

namespace {

// A whole number of samples at the device rates used here: 960 at 48000 Hz, 882 at 44100 and 441
// at 22050.
constexpr float kFrame = 0.02f;

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

engine::AudioClipPtr WavPrompt() {
    // Kept in a named variable because the span below only borrows its bytes, which must live
    // until Read is done.
    const std::string wav = devicesim::SpeechService::ToneWav(0.3, 16000);
    auto file = engine::WaveFile::Read(std::span(reinterpret_cast<const std::uint8_t*>(wav.data()), wav.size()));
    return file ? file->ToClip("prompt.wav") : nullptr;
}

engine::AudioClipPtr Mp3Prompt(const char* name) {
    return engine::Mp3Decoder::DecodeToClip(ReadBytes(std::string(GS_SOURCE_DIR) + "/tests/engine/audio/data/" + name),
                                            name);
}

// A stereo clip: a slow ramp on the left, its negative on the right.
engine::AudioClipPtr StereoHum(float seconds, int rate) {
    std::vector<float> v;
    const int n = static_cast<int>(seconds * rate);
    for (int i = 0; i < n; ++i) {
        // A sawtooth that climbs from 0 to 0.2985 and restarts every 200 samples. One 48000 Hz
        // frame of 960 samples contains several ramps, so a single frame is enough for the peak
        // checks. As the right side is the negative, mixing to mono would cancel the sound and
        // swapped channels would differ.
        const float x = 0.3f * static_cast<float>(i % 200) / 200.0f;
        v.push_back(x);
        v.push_back(-x);
    }
    return engine::AudioClip::FromSamples("hum", std::move(v), 2, rate);
}

// The data of a 16-bit WAVE image as samples.
std::vector<std::int16_t> Pcm(const std::vector<std::uint8_t>& wav) {
    // Stays interleaved, left before right. An image that the reader refuses gives an empty
    // vector, which the scenario test asserts against.
    auto file = engine::WaveFile::Read(wav);
    std::vector<std::int16_t> out;
    if (!file) return out;
    out.resize(file->data.size() / 2);
    std::memcpy(out.data(), file->data.data(), out.size() * 2);
    return out;
}

// Largest magnitude in [from, to), counted in single samples and not in stereo pairs. The end is
// clamped to the vector, and an empty range gives 0.
int Peak(const std::vector<std::int16_t>& v, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    int peak = 0;
    for (std::size_t i = from; i < std::min(to, v.size()); ++i) peak = std::max(peak, std::abs(static_cast<int>(v[i])));
    return peak;
}

// Keeps the device in step with the engine clock. Open sets the common start of device and
// recording, Frame advances the loop and then pulls as much as the clock gained, and pulled_
// remembers how far the device has got. A test that steps or pulls by hand has to account for
// pulled_ itself before it calls Frame again.
class Speakers : public testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        AudioListener::Reset();
        AudioMixer::Clear();
        engine::SceneObject::Create("Main Camera")->AddComponent<AudioListener>();
        voice_ = engine::SceneObject::Create("Audio Source")->AddComponent<AudioSource>();
        voice_->playOnAwake = false;
        music_ = engine::SceneObject::Create("Car Sound")->AddComponent<AudioSource>();
        music_->playOnAwake = false;
        loop_.Step(kFrame);
    }
    void TearDown() override {
        // The output goes first, while the mixer and the loop it was built on are still in place.
        output_.reset();
        if (AudioMixer::IsRecording()) AudioMixer::StopRecording();
        AudioListener::Reset();
        AudioMixer::Clear();
    }

    // The device opens and the recording starts at the same moment.
    void Open(int rate, double latency = 0.0) {
        // The rate has to be in the shared state before the output is constructed around the
        // device.
        device_->rate = rate;
        engine::AudioOutputOptions o;
        o.latency = latency;
        // The output owns the device object, while its state is shared, so the test can still
        // pull, read what was received and inject failures.
        output_ = std::make_unique<engine::AudioOutput>(loop_, o, std::make_unique<InProcessDevice>(device_));
        // No frame is stepped between opening the device and starting the recording, so both cover
        // the same stretch of time.
        start_ = engine::Time::UnscaledTime();
        AudioMixer::StartRecording(rate);
    }
    // Samples of the device's timeline completed so far.
    std::int64_t Timeline() const {
        // Rounds the total elapsed time instead of adding up rounded frames, so errors cannot
        // accumulate. Rounding matters because 0.02f lies slightly below 0.02: the first frame at
        // 48000 Hz comes to just under 960, which truncation would make 959.
        return std::llround((engine::Time::UnscaledTime() - start_) * device_->rate);
    }
public:
    // One frame, then the device pulls exactly what that frame added.
    void Frame() {
        loop_.Step(kFrame);
        // The difference of two rounded totals, so the pulls always add up to the timeline.
        device_->Pull(Timeline() - pulled_);
        pulled_ = Timeline();
    }
    void Frames(double seconds) {
        // Seconds become the nearest whole number of frames: 0.5 s is 25 frames.
        for (int i = 0; i < std::lround(seconds / kFrame); ++i) Frame();
    }

protected:

    engine::Loop loop_{engine::ManualClock{}};
    AudioSource* voice_ = nullptr;
    AudioSource* music_ = nullptr;
    std::shared_ptr<InProcessDeviceState> device_ = std::make_shared<InProcessDeviceState>();
    // Declared after loop_ and therefore destroyed before it, since the output is constructed with
    // that loop.
    std::unique_ptr<engine::AudioOutput> output_;
    double start_ = 0;
    // Position on the device's timeline up to which Frame has pulled, in samples per channel.
    std::int64_t pulled_ = 0;
};

// One row of the comparison: the device rate and a function that plays sounds and advances time.
// That function is not a member of the fixture, so it can use the public Frame and Frames and gets
// the two sources as arguments.
struct Scenario {
    const char* name;
    int rate;
    std::function<void(Speakers&, AudioSource& voice, AudioSource& music)> play;
};

// Googletest finds this by its name and prints the scenario's name in messages; otherwise it would
// show the raw bytes of the struct.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class SpeakersPlayTheRecordedMix : public Speakers, public testing::WithParamInterface<Scenario> {};

TEST_P(SpeakersPlayTheRecordedMix, SampleForSample) {
    Open(GetParam().rate);
    ASSERT_TRUE(output_->playing());
    GetParam().play(*this, *voice_, *music_);
    const auto recorded = Pcm(AudioMixer::StopRecording());
    ASSERT_FALSE(recorded.empty());
    // Two silent streams would also be equal, so the recording must first prove to be audible.
    EXPECT_GT(Peak(recorded), 1000) << "the scenario is heard at all";
    // Compared before the loop, which indexes both vectors with the recording's length.
    ASSERT_EQ(device_->received.size(), recorded.size());
    for (std::size_t i = 0; i < recorded.size(); ++i)
        ASSERT_EQ(device_->received[i], recorded[i]) << "sample " << i / 2 << (i % 2 ? " right" : " left");
    // An underrun would mean that the device asked for more than the frames had delivered.
    EXPECT_EQ(output_->stream()->underruns(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, SpeakersPlayTheRecordedMix,
    testing::Values(
        Scenario{"WavPromptAt48k", 48000,
                 [](Speakers& t, AudioSource& voice, AudioSource&) {
                     voice.SetClip(WavPrompt());
                     voice.Play();
                     t.Frames(0.5);
                 }},
        Scenario{"WavPromptAt44k1", 44100,
                 [](Speakers& t, AudioSource& voice, AudioSource&) {
                     voice.SetClip(WavPrompt());
                     // Pitch changes how fast the clip is read, on top of the conversion from the
                     // clip's rate to 44100 Hz.
                     voice.pitch = 1.25f;
                     voice.volume = 0.6f;
                     voice.Play();
                     t.Frames(0.4);
                 }},
        Scenario{"Mp3MonoPromptAt48k", 48000,
                 [](Speakers& t, AudioSource& voice, AudioSource&) {
                     voice.SetClip(Mp3Prompt("tone-mono-22050.mp3"));
                     voice.Play();
                     // Longer than the 0.5 s tone, so the end of the clip and the silence after it
                     // are compared too.
                     t.Frames(0.7);
                 }},
        Scenario{"Mp3StereoPromptAt22k05", 22050,
                 [](Speakers& t, AudioSource& voice, AudioSource&) {
                     // Clip and device share the rate of 22050 Hz here, unlike in the row above,
                     // where the same rate meets a 48000 Hz device.
                     voice.SetClip(Mp3Prompt("tone-left-22050.mp3"));
                     voice.Play();
                     t.Frames(0.7);
                 }},
        Scenario{"OneShotOverALoopingSource", 48000,
                 [](Speakers& t, AudioSource& voice, AudioSource& music) {
                     // 0.13 s is six and a half frames, so the loop wraps in the middle of a frame
                     // and not at its edge.
                     music.SetClip(StereoHum(0.13f, 22050));
                     music.loop = true;
                     music.volume = 0.5f;
                     music.Play();
                     t.Frames(0.2);
                     // Two one-shots on the looping source and a third on the other one, so four
                     // sounds overlap, from clips of different rates and channel counts.
                     music.PlayOneShot(WavPrompt(), 0.8f);
                     music.PlayOneShot(WavPrompt(), 0.4f);
                     voice.PlayOneShot(Mp3Prompt("tone-mono-22050.mp3"));
                     t.Frames(0.6);
                 }},
        Scenario{"AMutedSource", 48000,
                 [](Speakers& t, AudioSource& voice, AudioSource& music) {
                     music.SetClip(StereoHum(0.5f, 44100));
                     music.loop = true;
                     // A muted source keeps advancing, so when the two swap after 0.2 s the music
                     // comes in from the middle of its clip.
                     music.mute = true;
                     music.Play();
                     voice.SetClip(WavPrompt());
                     voice.Play();
                     t.Frames(0.2);
                     voice.mute = true;
                     music.mute = false;
                     t.Frames(0.2);
                 }},
        Scenario{"ThePauseAndResumeOfTheListener", 44100,
                 [](Speakers& t, AudioSource& voice, AudioSource& music) {
                     music.SetClip(StereoHum(0.2f, 16000));
                     music.loop = true;
                     music.Play();
                     voice.SetClip(WavPrompt());
                     voice.Play();
                     t.Frames(0.1);
                     AudioListener::SetPause(true);
                     // Frames keep pulling during the pause, so the recording and the device must
                     // also agree on how long it lasts.
                     t.Frames(0.2);
                     AudioListener::SetPause(false);
                     AudioListener::SetVolume(0.5f);
                     t.Frames(0.3);
                 }}),
    [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

TEST_F(Speakers, AStarvedPullPlaysSilenceNotTheLastBuffer) {
    Open(48000);
    music_->SetClip(StereoHum(1.0f, 48000));
    music_->loop = true;
    music_->Play();
    Frames(0.1);
    const auto loud = device_->Pull(0);  // nothing asked, nothing played
    EXPECT_TRUE(loud.empty());
    // The frame is late: the device asks anyway.
    const auto starved = device_->Pull(960);
    EXPECT_EQ(Peak(starved), 0) << "silence, not a repeat of the previous frame";
    EXPECT_EQ(output_->stream()->underruns(), 1);
    // The late frame is then played, not lost; what follows is the mix again.
    loop_.Step(kFrame);
    // Asks for the 960 samples that the step just added, as Frame would, but keeps the returned
    // samples for the peak check.
    const auto late = device_->Pull(Timeline() - pulled_);
    pulled_ = Timeline();
    EXPECT_GT(Peak(late), 1000);
    Frames(0.1);
    const auto recorded = Pcm(AudioMixer::StopRecording());
    // Five frames of 960 samples were received before the gap, so the silence belongs at sample
    // pair 4800. Offsets are doubled because the vector is interleaved stereo.
    std::vector<std::int16_t> expected = recorded;
    // What was received: the mix, with the starved pull's silence where the late frame was due.
    expected.insert(expected.begin() + 2 * 4800, 2 * 960, 0);
    EXPECT_EQ(device_->received, expected);
}

TEST_F(Speakers, TheDeviceWaitsForItsLatencyBeforePlaying) {
    Open(48000, 0.04);  // two frames
    music_->SetClip(StereoHum(1.0f, 48000));
    music_->loop = true;
    music_->Play();
    // Stepped and pulled by hand, because Frame discards what the device returned.
    loop_.Step(kFrame);
    EXPECT_EQ(Peak(device_->Pull(960)), 0) << "one frame is not yet enough";
    loop_.Step(kFrame);
    const auto first = device_->Pull(960);
    // The silence played while the latency fills up is not counted as an underrun.
    EXPECT_EQ(output_->stream()->underruns(), 0);
    // By now 1920 samples per channel have been produced and the second pull took 960 of them, so
    // it must match the first half of the recording.
    const auto recorded = Pcm(AudioMixer::StopRecording());
    // The timeline from its start: not the frame that just arrived.
    EXPECT_TRUE(std::equal(first.begin(), first.end(), recorded.begin()));
}

TEST_F(Speakers, TheOutputVolumeScalesWhatTheDevicePlays) {
    Open(48000);
    output_->SetVolume(0.25f);
    music_->SetClip(StereoHum(1.0f, 48000));
    music_->loop = true;
    music_->Play();
    Frames(0.2);
    const auto recorded = Pcm(AudioMixer::StopRecording());
    ASSERT_EQ(device_->received.size(), recorded.size());
    // The output volume acts on the way to the device and not on the recording. A difference of
    // one 16-bit step is allowed for rounding after scaling.
    for (std::size_t i = 0; i < recorded.size(); ++i)
        ASSERT_NEAR(device_->received[i], recorded[i] * 0.25, 1.0) << i;
    // The ramp peaks at about 9780 (0.2985 of full scale), so a quarter of it stands far above
    // that tolerance.
    EXPECT_GT(Peak(recorded), 4000);
}

// Without a device the run goes on as it would have: the same events, the
// same recording, and the log says so once.
TEST_F(Speakers, NoDeviceOneLineAndTheRunUnchanged) {
    // Plays the same half second and returns what it left behind. Event times are left out on
    // purpose: the second run happens later on the same clock.
    auto run = [&] {
        AudioMixer::Clear();
        AudioMixer::StartRecording(16000);
        voice_->SetClip(WavPrompt());
        voice_->Play();
        // Steps the loop directly, as there is no open device to pull from.
        for (int i = 0; i < 25; ++i) loop_.Step(kFrame);
        std::vector<std::string> kinds;
        for (const auto& e : AudioMixer::Events())
            kinds.push_back(e.clip + ":" + std::to_string(static_cast<int>(e.kind)));
        return std::make_pair(kinds, AudioMixer::StopRecording());
    };
    // The reference run, made before an output exists.
    const auto without = run();
    device_->failure = "ALSA: Couldn't open audio device: No such file or directory";
    // Starts capturing after the reference run, so the single line counted below comes from the
    // failed opening or the run that follows it.
    engine::LogCapture log;
    output_ = std::make_unique<engine::AudioOutput>(loop_, engine::AudioOutputOptions{},
                                                    std::make_unique<InProcessDevice>(device_));
    EXPECT_FALSE(output_->playing());
    const auto with = run();
    ASSERT_EQ(log.Lines().size(), 1u) << log.All();
    EXPECT_EQ(log.Lines()[0].text, "no audio device: ALSA: Couldn't open audio device: No such file or directory");
    EXPECT_EQ(with.first, without.first);
    EXPECT_EQ(with.second, without.second);
    // A device that never opened is not tried again.
    for (int i = 0; i < 400; ++i) loop_.Step(kFrame);
    // The counter includes the failed attempt, so 1 means that nothing was tried afterwards.
    EXPECT_EQ(device_->opens, 1);
}

TEST_F(Speakers, ALostDeviceIsOpenedAgainAtMostOnceEveryFiveSeconds) {
    Open(48000);
    engine::LogCapture log;
    const double lostAt = engine::Time::RealtimeSinceStartup();
    device_->lost = true;
    device_->failure = "no such device";
    // The loss is noticed in the course of a frame; the device need not be pulled for it.
    loop_.Step(kFrame);
    EXPECT_FALSE(output_->playing());
    EXPECT_TRUE(log.Contains("audio device lost: in-process: default; trying again every 5 s")) << log.All();
    std::vector<double> attempts;
    int opens = device_->opens;
    // 16 s leave room for the attempts due after 5, 10 and 15 s and end before the one at 20 s.
    while (engine::Time::RealtimeSinceStartup() - lostAt < 16.0) {
        loop_.Step(0.1f);
        // An attempt is seen after the step that contained it, so its time can be late by up to
        // one step of 0.1 s; hence the tolerance of 0.15 s.
        if (device_->opens != opens) attempts.push_back(engine::Time::RealtimeSinceStartup() - lostAt);
        opens = device_->opens;
    }
    ASSERT_EQ(attempts.size(), 3u);
    for (std::size_t i = 0; i < attempts.size(); ++i) EXPECT_NEAR(attempts[i], 5.0 * (i + 1), 0.15) << i;
    EXPECT_EQ(log.Count("cannot open it again: no such device"), 1u) << "one line, not one per attempt";
    // The device is back: the next attempt opens it, and sound flows again.
    device_->failure.clear();
    // Slightly longer than the retry interval, so exactly one more attempt falls due, at about 20
    // s after the loss.
    loop_.StepFor(5.1, 0.1f);
    EXPECT_TRUE(output_->playing());
    // The first opening, three failed attempts and the one that succeeded.
    EXPECT_EQ(device_->opens, 5);
    music_->SetClip(StereoHum(1.0f, 48000));
    music_->loop = true;
    music_->Play();
    loop_.Step(kFrame);
    loop_.Step(kFrame);
    EXPECT_GT(Peak(device_->Pull(960)), 1000);
}

}  // namespace
