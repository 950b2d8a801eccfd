// The pointer hides when idle, and the display is kept awake exactly while
// the screen asks never to sleep.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/app/Log.h"
#include "engine/app/Screen.h"
#include "engine/window/CursorIdle.h"
#include "engine/window/SleepInhibitor.h"

namespace {

using namespace engine;
using engine::window::CursorIdle;
using engine::window::ScreenSaverControl;
using engine::window::SleepInhibitor;

// Time is passed in as plain seconds, so no real waiting happens. The first call at 10.0 starts
// the count, which makes 13.0 the first hidden moment, since reaching the limit exactly is enough.
// Activity at 20.5 restarts it: 23.4 is 2.9 seconds idle, 23.5 is the full 3.
TEST(CursorIdle, HidesAfterTheIdleTimeAndShowsOnActivity) {
    CursorIdle idle(3.0);
    // Starts as true so that the first check proves Hidden writes false here rather than leaving
    // the variable alone.
    bool changed = true;
    EXPECT_FALSE(idle.Hidden(10.0, &changed));  // counts from the first look
    EXPECT_FALSE(changed);
    EXPECT_FALSE(idle.Hidden(12.9, &changed));
    EXPECT_TRUE(idle.Hidden(13.0, &changed));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(idle.Hidden(20.0, &changed));
    EXPECT_FALSE(changed) << "one change, reported once";
    idle.Activity(20.5);
    EXPECT_FALSE(idle.Hidden(20.5, &changed));
    EXPECT_TRUE(changed);
    EXPECT_FALSE(idle.Hidden(23.4, &changed));
    EXPECT_TRUE(idle.Hidden(23.5, &changed));
}

// An idle time of zero switches hiding off instead of hiding at once. The change pointer is
// optional, as these calls show.
TEST(CursorIdle, ZeroNeverHides) {
    CursorIdle idle(0);
    EXPECT_FALSE(idle.Hidden(0));
    EXPECT_FALSE(idle.Hidden(1e6));
}

// Records every request; refuses when told to.
class RecordingControl : public ScreenSaverControl {
public:
    explicit RecordingControl(std::vector<bool>& calls, bool refuse = false) : calls_(calls), refuse_(refuse) {}
    bool Suspend(bool suspend) override {
        // Recorded before the answer is given, so a refused request still shows up in the list.
        calls_.push_back(suspend);
        return !refuse_;
    }
    std::string name() const override { return "test control"; }

private:
    // Refers to the fixture's vector, because the inhibitor owns this control and the calls must
    // stay readable after both are destroyed.
    std::vector<bool>& calls_;
    bool refuse_;
};

class SleepInhibit : public testing::Test {
protected:
    // Screen and Log settings are static and would leak from one test into the next, so both are
    // put back on either side.
    void SetUp() override {
        Screen::Reset();
        Log::SetStderr(false);
    }
    void TearDown() override {
        Screen::Reset();
        Log::SetStderr(true);
    }
    std::vector<bool> calls_;
};

TEST_F(SleepInhibit, RequestedWhileNeverSleepAndReleasedWhenTheTimeoutChanges) {
    SleepInhibitor inhibitor(std::make_unique<RecordingControl>(calls_));
    inhibitor.Update();
    EXPECT_TRUE(calls_.empty()) << "the system setting asks for nothing";

    Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
    inhibitor.Update();
    inhibitor.Update();
    EXPECT_EQ(calls_, std::vector<bool>{true}) << "asked once, not every frame";
    EXPECT_TRUE(inhibitor.inhibiting());

    Screen::SetSleepTimeout(SleepTimeout::SystemSetting);
    inhibitor.Update();
    EXPECT_EQ(calls_, (std::vector<bool>{true, false}));
    EXPECT_FALSE(inhibitor.inhibiting());

    Screen::SetSleepTimeout(120);  // a timeout of its own is not "never"
    inhibitor.Update();
    // Still the two earlier calls: with nothing held, a 120 timeout leads to neither a request nor
    // a second release.
    EXPECT_EQ(calls_.size(), 2u);
}

TEST_F(SleepInhibit, ReleasedWhenTheWindowGoes) {
    {
        // The inner scope destroys the inhibitor while the timeout is still NeverSleep, so the
        // false can only come from its destruction.
        SleepInhibitor inhibitor(std::make_unique<RecordingControl>(calls_));
        Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
        inhibitor.Update();
    }
    EXPECT_EQ(calls_, (std::vector<bool>{true, false}));
}

TEST_F(SleepInhibit, ARefusalIsLoggedAndNotTakenForInhibiting) {
    LogCapture log;
    {
        SleepInhibitor inhibitor(std::make_unique<RecordingControl>(calls_, true));
        Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
        inhibitor.Update();
        EXPECT_FALSE(inhibitor.inhibiting());
    }
    // The middle of the message is the text from the control's name().
    EXPECT_TRUE(log.Contains("screensaver: the test control refused to keep the display awake"));
    EXPECT_EQ(calls_, std::vector<bool>{true}) << "nothing held, nothing released";
}

TEST_F(SleepInhibit, WithoutAControlItSaysSoOnce) {
    LogCapture log;
    SleepInhibitor inhibitor(nullptr);
    Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
    inhibitor.Update();
    EXPECT_FALSE(inhibitor.inhibiting());
    EXPECT_TRUE(log.Contains("screensaver: nothing here can keep the display awake"));
}

}  // namespace
