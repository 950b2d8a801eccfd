/*
 * Checks how the sound device is chosen, muted and given its volume. The options are tested by
 * parsing alone; OpenSpeakers is then run on a loop with a manual clock, and its log lines are
 * captured to see what it reported.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/CommandLine.h"
#include "app/Speakers.h"
#include "engine/app/Log.h"
#include "engine/app/Settings.h"
#include "engine/core/Loop.h"

using groundscreen::ParseCommandLine;

TEST(Speakers, TheCommandLineNamesTheDeviceOrMutesIt) {
    auto r = ParseCommandLine({"--audio-device", "alsa_output.usb-speakers", "--mute"});
    ASSERT_TRUE(r.line) << r.error;
    EXPECT_EQ(r.line->audioDevice, "alsa_output.usb-speakers");
    EXPECT_TRUE(r.line->mute);
    auto plain = ParseCommandLine({});
    ASSERT_TRUE(plain.line);
    EXPECT_EQ(plain.line->audioDevice, "");
    EXPECT_FALSE(plain.line->mute) << "the device opens by default";
    // The option without a name is refused, not read as the default device.
    EXPECT_FALSE(ParseCommandLine({"--audio-device"}).line);
    EXPECT_NE(groundscreen::Usage().find("--audio-device NAME"), std::string::npos);
    EXPECT_NE(groundscreen::Usage().find("--mute"), std::string::npos);
    EXPECT_NE(groundscreen::Usage().find("audio.outputVolume"), std::string::npos);
}

TEST(Speakers, MuteOpensNoDevice) {
    engine::Log::SetStderr(false);
    engine::Loop loop{engine::ManualClock{}};
    // The capture has to exist before OpenSpeakers runs, or the line it logs would be missed.
    engine::LogCapture log;
    groundscreen::CommandLine line;
    line.mute = true;
    EXPECT_EQ(groundscreen::OpenSpeakers(loop, line), nullptr);
    EXPECT_TRUE(log.Contains("audio: muted (--mute); no sound device opened"));
}

struct VolumeCase { const char* value; float volume; bool warned; };
class SpeakersVolume : public testing::TestWithParam<VolumeCase> {};

TEST_P(SpeakersVolume, ComesFromTheSetting) {
    engine::Log::SetStderr(false);
    // SDL's dummy driver lets a device open on machines without sound hardware. It is chosen
    // through the environment, so it must be set before the speakers open.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto& settings = engine::Settings::Main();
    // A null value leaves the setting absent, which is the case for the default volume.
    if (GetParam().value) settings.Set(groundscreen::kOutputVolumeKey, GetParam().value);
    engine::Loop loop{engine::ManualClock{}};
    engine::LogCapture log(engine::LogLevel::Warning);
    auto speakers = groundscreen::OpenSpeakers(loop, groundscreen::CommandLine{});
    // Undo the shared setting and the environment before the assertions: a failing ASSERT leaves
    // the function at once and would pass them on to later tests.
    settings.Remove(groundscreen::kOutputVolumeKey);
    unsetenv("SDL_AUDIODRIVER");
    ASSERT_TRUE(speakers && speakers->playing()) << log.All();
    EXPECT_FLOAT_EQ(speakers->stream()->volume(), GetParam().volume);
    EXPECT_EQ(log.Contains("audio.outputVolume must be a number from 0 to 1"), GetParam().warned) << log.All();
}

// Numbers outside 0 to 1 are clamped with a warning, so 3 gives 1 and -1 gives 0. Text that is no
// number also warns and falls back to full volume.
INSTANTIATE_TEST_SUITE_P(Values, SpeakersVolume, testing::Values(
    VolumeCase{nullptr, 1.0f, false},
    VolumeCase{"0.25", 0.25f, false},
    VolumeCase{"0", 0.0f, false},
    VolumeCase{"3", 1.0f, true},
    VolumeCase{"-1", 0.0f, true},
    VolumeCase{"loud", 1.0f, true}));
