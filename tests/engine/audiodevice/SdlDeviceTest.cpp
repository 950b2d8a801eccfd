// The SDL device as the program opens it, through SDL's own test drivers:
// "disk" writes what the device played into a file, "dummy" discards it, and
// an unknown driver is a machine without sound.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "devicesim/SpeechService.h"
#include "engine/app/Log.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/WaveFile.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

using engine::AudioListener;
using engine::AudioMixer;
using engine::AudioSource;

namespace {

// Sets an environment variable for the test's life.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // The old value is copied into a string before setenv, because the pointer getenv returned
        // may stop being valid once the variable changes. An empty optional means the variable was
        // not set, which differs from being set to an empty string.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name has to outlive this object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Polls every 2 ms on the steady clock and returns false once the time is up. The condition is
// tested before the deadline, so one that is already true costs no sleep, and one that turns true
// during the last sleep still counts.
bool WaitFor(const std::function<bool()>& done, double seconds = 30.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class SdlDevice : public testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        AudioListener::Reset();
        AudioMixer::Clear();
        engine::SceneObject::Create("Main Camera")->AddComponent<AudioListener>();
        voice_ = engine::SceneObject::Create("Audio Source")->AddComponent<AudioSource>();
        voice_->playOnAwake = false;
        const std::string wav = devicesim::SpeechService::ToneWav(0.3, 16000);
        auto file = engine::WaveFile::Read(std::span(reinterpret_cast<const std::uint8_t*>(wav.data()), wav.size()));
        // A fatal failure here makes gtest skip the test body, so the tests can rely on the voice
        // having a clip.
        ASSERT_TRUE(file);
        voice_->SetClip(file->ToClip("prompt"));
        loop_.Step(0.02f);
    }
    // The mixer and the listener are static, so a recording left running by one test would carry
    // over into the next.
    void TearDown() override {
        if (AudioMixer::IsRecording()) AudioMixer::StopRecording();
        AudioListener::Reset();
        AudioMixer::Clear();
    }

    engine::Loop loop_{engine::ManualClock{}};
    AudioSource* voice_ = nullptr;
};

TEST_F(SdlDevice, TheDiskDriverReceivesTheRecordedMix) {
    const std::string path = testing::TempDir() + "gs-audio-" + std::to_string(getpid()) + ".raw";
    // The variables have to be set before the AudioOutput is built, since its constructor already
    // opens the device.
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv pace("SDL_DISKAUDIODELAY", "2");  // ms per buffer: faster than real time
    // Declared outside the block because the samples are compared with the file only after the
    // output has been destroyed at the block's end.
    std::vector<std::int16_t> recorded;
    {
        engine::AudioOutputOptions o;
        o.device = path;  // the disk driver's device is its file
        // Nothing plays until the whole scenario is handed over, so the file
        // holds it whole however the device's thread and the test interleave.
        o.latency = 0.49;
        // Each step hands over 0.02 s. After 24 steps that is 0.48 s, still short of the 0.49 s
        // latency, and the 25th brings it to 0.50 s. The upper limit leaves ample room above that.
        o.maxLatency = 2.0;
        engine::LogCapture log;
        engine::AudioOutput output(loop_, o);
        ASSERT_TRUE(output.playing()) << log.All();
        EXPECT_TRUE(log.Contains("audio device: disk: " + path + ", 48000 Hz stereo")) << log.All();
        AudioMixer::StartRecording(output.rate());
        voice_->Play();
        for (int i = 0; i < 25; ++i) loop_.Step(0.02f);
        auto wav = engine::WaveFile::Read(AudioMixer::StopRecording());
        ASSERT_TRUE(wav);
        // The wave data is counted in bytes and a sample takes two.
        recorded.resize(wav->data.size() / 2);
        std::memcpy(recorded.data(), wav->data.data(), recorded.size() * 2);
        // Played through, then starved (the scenario has ended).
        ASSERT_TRUE(WaitFor([&] { return output.stream()->underruns() > 0; }));
        // 25 steps of 0.02 s at 48000 Hz make 24000 samples per channel. The count leaves out the
        // channels, while the recorded vector holds both and is twice as long.
        EXPECT_EQ(output.stream()->playedSamples(), 24000);
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(path);
    std::vector<std::int16_t> file(bytes.size() / 2);
    std::memcpy(file.data(), bytes.data(), file.size() * 2);

    ASSERT_EQ(recorded.size(), 2u * 24000);
    // Gives the index of the first non-zero sample, or the vector's size if there is none.
    auto firstSound = [](const std::vector<std::int16_t>& v) {
        const auto it = std::find_if(v.begin(), v.end(), [](std::int16_t s) { return s != 0; });
        return static_cast<std::size_t>(it - v.begin());
    };
    const std::size_t p = firstSound(recorded), q = firstSound(file);
    // A recording of pure silence would match any silent stretch of the file, so the comparison
    // below needs at least one sound in it.
    ASSERT_LT(p, recorded.size()) << "the prompt is in the mix";
    ASSERT_GE(q, p);
    // The file may begin with silence the device played before the mix started. Lining up the
    // first sounds gives the offset: with p at 10 and q at 1034, the mix would begin at sample
    // 1024 of the file.
    const std::size_t at = q - p;
    // std::equal reads as many samples from the file as were recorded, so they have to be there
    // before it runs.
    ASSERT_LE(at + recorded.size(), file.size());
    EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), file.begin() + static_cast<std::ptrdiff_t>(at)));
    EXPECT_TRUE(std::all_of(file.begin() + static_cast<std::ptrdiff_t>(at + recorded.size()), file.end(),
                            [](std::int16_t s) { return s == 0; }))
        << "after the mix only silence";
}

TEST_F(SdlDevice, TheDummyDriverPullsInRealTime) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    engine::LogCapture log;
    engine::AudioOutput output(loop_, engine::AudioOutputOptions{});
    ASSERT_TRUE(output.playing()) << log.All();
    EXPECT_TRUE(log.Contains("audio device: dummy: default, 48000 Hz stereo")) << log.All();
    voice_->Play();
    // The played count moves as the device pulls, not as the loop steps, so the number of steps
    // needed is not known beforehand.
    EXPECT_TRUE(loop_.StepUntilReal([&] { return output.stream()->playedSamples() > 0; }, 0.02f, 30.0));
}

struct NoSound {
    const char* name;
    const char* driver;
    const char* device;
    const char* reason;  // the line is "no audio device: " + reason
};
// gtest finds this by argument lookup in the parameter's own namespace; without it a failure would
// print the struct as raw bytes.
void PrintTo(const NoSound& c, std::ostream* os) { *os << c.name; }

class SdlNoDevice : public SdlDevice, public testing::WithParamInterface<NoSound> {};

TEST_P(SdlNoDevice, OneLineWithSdlsReasonAndTheRunGoesOn) {
    ScopedEnv driver("SDL_AUDIODRIVER", GetParam().driver);
    // Capturing from Info up means that any informational line would also break the count of
    // exactly one below.
    engine::LogCapture log(engine::LogLevel::Info);
    engine::AudioOutputOptions o;
    o.device = GetParam().device;
    engine::AudioOutput output(loop_, o);
    EXPECT_FALSE(output.playing());
    voice_->Play();
    // Twenty frames without a device have to add no further line: the warning comes once, not once
    // a frame.
    for (int i = 0; i < 20; ++i) loop_.Step(0.02f);
    ASSERT_EQ(log.Lines().size(), 1u) << log.All();
    EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Warning);
    EXPECT_EQ(log.Lines()[0].text, std::string("no audio device: ") + GetParam().reason);
    // The mixer still counts the clip as started, so a run without sound can be checked for what
    // it would have played.
    EXPECT_EQ(AudioMixer::ClipsStarted(), std::vector<std::string>{"prompt"});
}

// The first case fails at the driver. In the second the driver works but the named device does not
// exist, and the reason then lists the devices there are.
INSTANTIATE_TEST_SUITE_P(
    Cases, SdlNoDevice,
    testing::Values(NoSound{"NoSuchDriver", "no-such-driver", "", "Audio target 'no-such-driver' not available"},
                    NoSound{"NoSuchDevice", "dummy", "no-such-speakers",
                            "No such device (devices: \"System audio output device\")"}),
    [](const testing::TestParamInfo<NoSound>& info) { return std::string(info.param.name); });

}  // namespace
