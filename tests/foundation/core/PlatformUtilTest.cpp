/*
 * Checks the platform questions that the program asks, such as whether it runs on Android, in an
 * editor or on a simulator. The tests set the engine's platform, the device model, a quit flag
 * source or a clutch value, then compare the answers. All of these inputs are static state, so the
 * fixture puts them back after each test.
 */
#include "foundation/PlatformUtil.h"

#include <gtest/gtest.h>

#include "engine/app/Application.h"
#include "engine/app/SystemInfo.h"

using engine::RuntimePlatform;
using qorvi::Util::PlatformUtil;

namespace {

class PlatformTest : public testing::Test {
protected:
    void TearDown() override {
        // The source set by a test captures a local variable by reference, so it must be removed
        // before a later test asks about Android.
        PlatformUtil::SetQuitFlagSource(nullptr);
        PlatformUtil::SetSrcClutch(0);
        engine::Application::Reset();
        engine::SystemInfo::Reset();
    }
};

// One platform with its expected answers. The table below fills the fields by position, so their
// order matters.
struct PlatformCase {
    RuntimePlatform platform;
    bool android, editor, windows, windowsPlayer, windowsEditor, ios, macos;
};
// Derives from PlatformTest to get its cleanup after each parameter as well.
class PlatformCases : public PlatformTest, public testing::WithParamInterface<PlatformCase> {};
TEST_P(PlatformCases, Answers) {
    const auto& c = GetParam();
    engine::Application::SetPlatform(c.platform);
    EXPECT_EQ(PlatformUtil::IsAndroid(), c.android);
    // Equals the Android answer here because no quit flag source is set; the next test shows where
    // the two part.
    EXPECT_EQ(PlatformUtil::IsRobot(), c.android);
    EXPECT_EQ(PlatformUtil::IsEditor(), c.editor);
    EXPECT_EQ(PlatformUtil::IsWindows(), c.windows);
    EXPECT_EQ(PlatformUtil::IsWindowsPlayer(), c.windowsPlayer);
    EXPECT_EQ(PlatformUtil::IsWindowsEditor(), c.windowsEditor);
    EXPECT_EQ(PlatformUtil::IsIos(), c.ios);
    EXPECT_EQ(PlatformUtil::IsMacOs(), c.macos);
    // These two answers are the same for all seven platforms in the table, Linux included.
    EXPECT_TRUE(PlatformUtil::IsAndroidOrEditorSimulate());
    EXPECT_FALSE(PlatformUtil::IsEditorAndroid());
}
// The editor rows are the ones to watch. OSXEditor counts as iOS and macOS at once, while
// WindowsEditor counts as Windows but not as a Windows player. IPhonePlayer is iOS without being
// macOS.
INSTANTIATE_TEST_SUITE_P(
    Platforms, PlatformCases,
    testing::Values(PlatformCase{RuntimePlatform::Android, true, false, false, false, false, false, false},
                    PlatformCase{RuntimePlatform::OSXEditor, false, true, false, false, false, true, true},
                    PlatformCase{RuntimePlatform::OSXPlayer, false, false, false, false, false, false, true},
                    PlatformCase{RuntimePlatform::WindowsEditor, false, true, true, false, true, false, false},
                    PlatformCase{RuntimePlatform::WindowsPlayer, false, false, true, true, false, false, false},
                    PlatformCase{RuntimePlatform::IPhonePlayer, false, false, false, false, false, true, false},
                    PlatformCase{RuntimePlatform::LinuxPlayer, false, false, false, false, false, false, false}));

TEST_F(PlatformTest, TheQuitFlagSwitchesAndroidOffButNotTheRobotTest) {
    engine::Application::SetPlatform(RuntimePlatform::Android);
    bool quit = false;
    // The source is asked again on each call, not read once: changing quit is enough to change the
    // answer, with no second registration.
    PlatformUtil::SetQuitFlagSource([&] { return quit; });
    EXPECT_TRUE(PlatformUtil::IsAndroid());
    quit = true;
    EXPECT_FALSE(PlatformUtil::IsAndroid());
    EXPECT_TRUE(PlatformUtil::IsRobot());
    quit = false;  // the detail panel starts anew
    EXPECT_TRUE(PlatformUtil::IsAndroid());
}

TEST_F(PlatformTest, SimulatorFollowsTheLastClutchValue) {
    EXPECT_FALSE(PlatformUtil::IsSimulator());
    // A negative clutch value marks the simulator, and going back to 0 takes the mark away.
    PlatformUtil::SetSrcClutch(-0.5f);
    EXPECT_TRUE(PlatformUtil::IsSimulator());
    PlatformUtil::SetSrcClutch(0);
    EXPECT_FALSE(PlatformUtil::IsSimulator());
}

TEST_F(PlatformTest, IPhoneXByModelText) {
    // The first entry spells out std::pair so that the list's type can be deduced; the others
    // convert to it. "iPhone10,4" differs from the matching models in its last digit alone, so
    // comparing the "iPhone10" part would not be enough.
    for (auto [model, expected] : {std::pair{"iPhone10,3", true}, {"iPhone10,6", true}, {"iPhone10,4", false}, {"", false}}) {
        engine::SystemInfo::SetDeviceModel(model);
        EXPECT_EQ(PlatformUtil::IsiPhoneX(), expected) << model;
    }
}

}  // namespace
