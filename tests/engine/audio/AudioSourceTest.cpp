/*
 * Drives one audio source by hand-stepped frames and checks its play position, the events it
 * leaves in the mixer and the samples it adds to a recording. The fixture builds a listener and a
 * source in SetUp; a test then sets a clip, starts it and steps the loop. Mixer and listener are
 * reached through static calls, so their state outlives a test and is reset both before and after
 * it. Clips hold one constant value, which lets a test predict a recorded sample by multiplying it
 * with the volumes.
 */
#include <gtest/gtest.h>

#include "engine/app/Log.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/WaveFile.h"
#include "engine/core/Loop.h"
#include "engine/core/Prefab.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

using engine::AudioEventKind;
using engine::AudioListener;
using engine::AudioMixer;
using engine::AudioSource;

namespace {

// A clip of `seconds` at 100 Hz holding `value` everywhere.
engine::AudioClipPtr Constant(const std::string& name, float seconds, float value, int channels = 1) {
    // samples() counts per channel, so the buffer below needs samples() * channels values: 0.5 s
    // in stereo is 50 samples and 100 values.
    auto clip = engine::AudioClip::Create(name, static_cast<int>(seconds * 100), channels, 100);
    std::vector<float> v(static_cast<std::size_t>(clip->samples()) * channels, value);
    clip->SetData(v, 0);
    return clip;
}

class AudioFixture : public testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        AudioListener::Reset();
        AudioMixer::Clear();
        ears_ = engine::SceneObject::Create("Main Camera")->AddComponent<AudioListener>();
        object_ = engine::SceneObject::Create("Audio Source");
        source_ = object_->AddComponent<AudioSource>();
    }
    void TearDown() override {
        AudioListener::Reset();
        AudioMixer::Clear();
    }
    // The default step of 0.25 s is exact in binary, so four frames add up to exactly 1 s and no
    // rounding blurs the moment a clip ends.
    void Frames(int n, float dt = 0.25f) {
        for (int i = 0; i < n; ++i) loop_.Step(dt);
    }
    std::vector<AudioEventKind> Kinds() {
        std::vector<AudioEventKind> k;
        for (auto& e : AudioMixer::Events()) k.push_back(e.kind);
        return k;
    }

    // With a manual clock, time moves by what Step is given and not by how long the test takes to
    // run.
    engine::Loop loop_{engine::ManualClock{}};
    AudioListener* ears_ = nullptr;
    engine::SceneObject* object_ = nullptr;
    AudioSource* source_ = nullptr;
};

}  // namespace

TEST_F(AudioFixture, PlaybackAdvancesWithTheFramesAndEndsAtTheClipLength) {
    source_->SetClip(Constant("voice", 1.0f, 0.5f));
    Frames(1);
    source_->Play();
    double started = engine::Time::UnscaledTime();
    EXPECT_TRUE(source_->isPlaying());
    // Three frames bring the 1 s clip to 0.75 s; the fourth reaches 1.0 s and ends it.
    Frames(3);
    EXPECT_FLOAT_EQ(source_->time(), 0.75f);
    EXPECT_TRUE(source_->isPlaying());
    Frames(1);
    EXPECT_FALSE(source_->isPlaying());
    EXPECT_FLOAT_EQ(source_->time(), 1.0f) << "a finished clip stays at its end";
    // Taken before the second Play below, so that start is not among the two events.
    auto events = AudioMixer::Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, AudioEventKind::Start);
    EXPECT_EQ(events[0].clip, "voice");
    EXPECT_EQ(events[0].source, "Audio Source");
    EXPECT_DOUBLE_EQ(events[0].time, started);
    EXPECT_EQ(events[1].kind, AudioEventKind::End);
    EXPECT_DOUBLE_EQ(events[1].time, started + 1.0);
    source_->Play();  // again from the start
    EXPECT_FLOAT_EQ(source_->time(), 0.0f);
    EXPECT_TRUE(source_->isPlaying());
}

TEST_F(AudioFixture, PauseKeepsThePlaceStopRewindsLoopWraps) {
    source_->SetClip(Constant("music", 1.0f, 0.1f));
    source_->loop = true;
    source_->Play();
    Frames(2);
    source_->Pause();
    EXPECT_FALSE(source_->isPlaying());
    Frames(2);
    EXPECT_FLOAT_EQ(source_->time(), 0.5f);
    source_->Play();  // resumes
    // From 0.5 s, three frames lead to 1.25 s, which wraps to 0.25 s in the 1 s clip and leaves a
    // single Loop event.
    Frames(3);
    EXPECT_FLOAT_EQ(source_->time(), 0.25f);
    EXPECT_TRUE(source_->isPlaying());
    source_->Stop();
    EXPECT_FLOAT_EQ(source_->time(), 0.0f);
    EXPECT_EQ(Kinds(), (std::vector<AudioEventKind>{AudioEventKind::Start, AudioEventKind::Pause, AudioEventKind::Resume,
                                                    AudioEventKind::Loop, AudioEventKind::Stop}));
}

TEST_F(AudioFixture, TimeScaleDoesNotSlowSoundButTheListenerPauseFreezesIt) {
    source_->SetClip(Constant("c", 2.0f, 0.1f));
    source_->Play();
    // A time scale of 0 stops scaled time, yet two frames still move the clip by 0.5 s: playback
    // follows unscaled time.
    engine::Time::SetTimeScale(0.0f);
    Frames(2);
    EXPECT_FLOAT_EQ(source_->time(), 0.5f);
    AudioListener::SetPause(true);
    Frames(2);
    EXPECT_FLOAT_EQ(source_->time(), 0.5f);
    // A listener pause holds the position but is not a pause of the source, which still reports
    // that it is playing.
    EXPECT_TRUE(source_->isPlaying());
    AudioListener::SetPause(false);
    // TearDown does not restore the time scale, so the test has to put it back itself.
    engine::Time::SetTimeScale(1.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(source_->time(), 0.75f);
}

TEST_F(AudioFixture, OneShotsPlayOverTheClipWithoutTouchingIt) {
    source_->SetClip(Constant("main", 2.0f, 0.1f));
    source_->Play();
    Frames(1);
    source_->PlayOneShot(Constant("Open", 0.5f, 0.2f), 0.5f);
    source_->PlayOneShot(Constant("Close", 0.5f, 0.2f));
    EXPECT_EQ(source_->oneShotsPlaying(), 2);
    EXPECT_FLOAT_EQ(source_->time(), 0.25f);
    // Two frames are 0.5 s, the full length of both one-shots, while the 2 s main clip has reached
    // only 0.75 s.
    Frames(2);
    EXPECT_EQ(source_->oneShotsPlaying(), 0);
    EXPECT_TRUE(source_->isPlaying());
    EXPECT_EQ(AudioMixer::ClipsStarted(), (std::vector<std::string>{"main", "Open", "Close"}));
    // Event 0 is the start of "main", so index 1 is "Open"; the scale given to PlayOneShot shows
    // up as the event's volume.
    EXPECT_FLOAT_EQ(AudioMixer::Events()[1].volume, 0.5f);
}

TEST_F(AudioFixture, TheRecordingHoldsWhatSoundedAtItsVolume) {
    // Recording at the clip's own rate of 100 Hz makes recorded frame n correspond to clip sample
    // n, so the indices below can be exact.
    AudioMixer::StartRecording(100);
    source_->SetClip(Constant("tone", 0.5f, 0.5f, 2));
    source_->volume = 0.5f;
    source_->Play();
    Frames(4);  // 1 s: 0.5 s of sound, then silence
    auto wav = engine::WaveFile::Read(AudioMixer::StopRecording());
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->format.channels, 2);
    EXPECT_EQ(wav->format.sampleRate, 100);
    auto s = wav->Samples();
    // 1 s at 100 Hz in stereo is 100 frames, or 200 interleaved values.
    ASSERT_EQ(s.size(), 200u);
    // Clip value 0.5 times source volume 0.5 gives 0.25. Frame 49 is the last that sounds (checked
    // on the right channel), and frame 50 is the first silent one.
    EXPECT_NEAR(s[0], 0.25f, 1e-3f);
    EXPECT_NEAR(s[2 * 49 + 1], 0.25f, 1e-3f);
    EXPECT_NEAR(s[2 * 50], 0.0f, 1e-6f);
    EXPECT_NEAR(s[2 * 99], 0.0f, 1e-6f);
    EXPECT_FALSE(AudioMixer::IsRecording());
}

// A row changes one of the three settings and leaves the other two audible, so silence can be put
// down to that setting.
struct SilentCase { const char* name; bool mute; float listenerVolume; bool listenerOn; };
class Silence : public AudioFixture, public testing::WithParamInterface<SilentCase> {};
TEST_P(Silence, NothingIsHeard) {
    ears_->SetEnabled(GetParam().listenerOn);
    AudioListener::SetVolume(GetParam().listenerVolume);
    source_->mute = GetParam().mute;
    AudioMixer::StartRecording(100);
    source_->SetClip(Constant("tone", 1.0f, 0.5f));
    source_->Play();
    Frames(2);
    auto s = engine::WaveFile::Read(AudioMixer::StopRecording())->Samples();
    // Without this check an empty recording would pass the loop below without comparing anything.
    ASSERT_FALSE(s.empty());
    for (float v : s) ASSERT_EQ(v, 0.0f);
    EXPECT_TRUE(source_->isPlaying()) << "silent sources still play";
    // The start event carries the volume that is heard, with mute and listener taken into account,
    // not the source's own setting.
    EXPECT_EQ(AudioMixer::Events().front().volume, 0.0f);
}
INSTANTIATE_TEST_SUITE_P(Ways, Silence, testing::Values(
    SilentCase{"muted", true, 1.0f, true},
    SilentCase{"listenerVolume0", false, 0.0f, true},
    SilentCase{"noListener", false, 1.0f, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioFixture, PlayOnAwakeStartsOnEnableAndDisablingStops) {
    // Deactivated before the clip is set, so that activation further down is what starts playback,
    // without a Play call.
    object_->SetActive(false);
    source_->SetClip(Constant("welcome", 1.0f, 0.1f));
    engine::LogCapture capture;
    source_->Play();
    EXPECT_FALSE(source_->isPlaying());
    EXPECT_TRUE(capture.Contains("cannot play welcome"));
    object_->SetActive(true);
    EXPECT_TRUE(source_->isPlaying());
    Frames(1);
    // Disabling behaves like Stop and not like Pause: the position goes back to 0.
    source_->SetEnabled(false);
    EXPECT_FALSE(source_->isPlaying());
    EXPECT_FLOAT_EQ(source_->time(), 0.0f);
}

TEST_F(AudioFixture, ACopyCarriesTheClipAndSettings) {
    // Otherwise the copy could start by itself on creation, and the last check would fail.
    source_->playOnAwake = false;
    source_->SetClip(Constant("prompt", 1.0f, 0.1f));
    source_->volume = 0.3f;
    source_->loop = true;
    auto* copy = engine::Instantiate(object_)->GetComponent<AudioSource>();
    ASSERT_TRUE(copy);
    // The copy refers to the same clip as the source; the samples are not duplicated.
    EXPECT_EQ(copy->clip(), source_->clip());
    EXPECT_FLOAT_EQ(copy->volume, 0.3f);
    EXPECT_TRUE(copy->loop);
    EXPECT_FALSE(copy->isPlaying());
}
