/*
 * Drives the in-game console through a manually stepped loop and checks what it collects and
 * draws. Log lines reach the console through the engine log or by a direct HandleLog call; a frame
 * then runs its GUI code, and the tests read the recorded GUI calls or the console's own fields.
 * Log, Screen and GUI are shared static state, so the fixture sets them up before the console
 * exists. Simulated clicks and toggles are queued first and take effect in the frame that follows.
 */
#include "foundation/TestConsole.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/app/Log.h"
#include "engine/app/Screen.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/GUI.h"

using engine::GuiCall;
using engine::GuiCallKind;

namespace {

const engine::Color kWhite(1, 1, 1, 1);
const engine::Color kRed(1, 0, 0, 1);
const engine::Color kYellow(1, 0.9215686f, 0.01568628f, 1);

class ConsoleTest : public testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        engine::Screen::Reset();
        engine::GUI::Reset();
        // The console is added last, so it starts with quiet logging and a reset screen and GUI.
        // The fixture keeps a plain pointer and does not delete the component.
        console = engine::SceneObject::Create("console")->AddComponent<TestConsole>();
    }
    void TearDown() override {
        engine::GUI::Reset();
        engine::Log::SetStderr(true);
    }
    void Frame() { loop.Step(1.0f / 30); }
    // The labels of the last pass with their colours.
    std::vector<std::pair<std::string, engine::Color>> Labels() const {
        std::vector<std::pair<std::string, engine::Color>> out;
        for (const GuiCall& c : engine::GUI::Calls())
            if (c.kind == GuiCallKind::Label) out.emplace_back(c.text, c.contentColor);
        return out;
    }
    // Gives the first recorded call of that kind, or null when the last pass had none. The pointer
    // refers to an entry of the recorded list, so use it before the next frame.
    const GuiCall* Find(GuiCallKind kind) const {
        for (const GuiCall& c : engine::GUI::Calls())
            if (c.kind == kind) return &c;
        return nullptr;
    }

    engine::Loop loop{engine::ManualClock{}};
    TestConsole* console = nullptr;
};

TEST_F(ConsoleTest, CollectsLogLinesOnlyWhileSwitchedOn) {
    engine::Log::Info("one");
    engine::Log::Error("two");
    // A line logged while the component is disabled is lost, not queued: the third entry after
    // switching on again is "three".
    console->SetEnabled(false);
    engine::Log::Warning("not seen");
    console->SetEnabled(true);
    engine::Log::Warning("three");
    ASSERT_EQ(console->logs.size(), 3u);
    EXPECT_EQ(console->logs[0].type, LogType::Log);
    EXPECT_EQ(console->logs[1].type, LogType::Error);
    EXPECT_EQ(console->logs[2].message, "three");
    EXPECT_EQ(console->logs[2].type, LogType::Warning);
}

TEST_F(ConsoleTest, LinesFromOtherThreadsArriveOnTheNextFrame) {
    // The join means the worker has finished logging before the list is checked, so the empty list
    // proves a wait for the frame and not a race.
    std::thread([] { engine::Log::Info("from a worker"); }).join();
    EXPECT_TRUE(console->logs.empty());
    Frame();
    ASSERT_EQ(console->logs.size(), 1u);
    EXPECT_EQ(console->logs[0].message, "from a worker");
}

TEST_F(ConsoleTest, CollapseHidesOnlyALineEqualToItsPredecessor) {
    for (int i = 0; i < 3; ++i) console->HandleLog("same", "", LogType::Warning);
    console->collapse = true;
    Frame();
    EXPECT_EQ(Labels(), (std::vector<std::pair<std::string, engine::Color>>{{"same", kYellow}}));
    console->collapse = false;
    Frame();
    EXPECT_EQ(Labels().size(), 3u);

    console->logs.clear();
    // The second "A" repeats the first but follows "B", so collapsing hides nothing and three
    // labels remain.
    for (const char* m : {"A", "B", "A"}) console->HandleLog(m, "", LogType::Log);
    console->collapse = true;
    Frame();
    EXPECT_EQ(Labels().size(), 3u);
}

TEST_F(ConsoleTest, ErrorsAndExceptionsShowRedWithoutTheirStackTrace) {
    console->HandleLog("boom", "at Car.Update()", LogType::Exception);
    console->HandleLog("bad", "", LogType::Error);
    console->HandleLog("fine", "", LogType::Assert);
    Frame();
    EXPECT_EQ(Labels(), (std::vector<std::pair<std::string, engine::Color>>{{"boom", kRed}, {"bad", kRed}, {"fine", kWhite}}));
    // The content colour is shared by all GUI code, so red left behind here would tint whatever is
    // drawn next.
    EXPECT_EQ(engine::GUI::contentColor, kWhite) << "set back after the list";
}

TEST_F(ConsoleTest, ARestrictedListKeepsTheNewestLines) {
    console->restrictLogCount = true;
    // The loop adds "0" to "1000", one line more than the limit of 1000, so "0" is dropped and "1"
    // becomes the front.
    for (int i = 0; i < 1001; ++i) console->HandleLog(std::to_string(i), "", LogType::Log);
    ASSERT_EQ(console->logs.size(), 1000u);
    EXPECT_EQ(console->logs.front().message, "1");
    // The lower limit takes effect with the next line, and that single call trims the list from
    // 1000 entries down to 10.
    console->maxLogs = 10;
    console->HandleLog("x", "", LogType::Log);
    EXPECT_EQ(console->logs.size(), 10u);
    EXPECT_EQ(console->logs.back().message, "x");
    // With the limit off the list grows again: 10 + 5 = 15.
    console->restrictLogCount = false;
    for (int i = 0; i < 5; ++i) console->HandleLog("y", "", LogType::Log);
    EXPECT_EQ(console->logs.size(), 15u);
}

TEST_F(ConsoleTest, ButtonsMoveTheWindowOnAndOffTheScreen) {
    EXPECT_FALSE(console->visible);
    Frame();
    EXPECT_TRUE(console->visible);
    const GuiCall* window = Find(GuiCallKind::Window);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->id, 123456);
    EXPECT_EQ(window->text, "Console");
    // A closed console still draws its window, only at a rectangle off the screen; that is why
    // "Clear" appears among the buttons below.
    EXPECT_EQ(console->windowRect, engine::Rect(-100, -100, -500, -500));
    EXPECT_EQ(engine::GUI::Texts(GuiCallKind::Button),
              (std::vector<std::string>{"打开日志", "关闭日志", "Clear"}));

    engine::GUI::ClickNext("打开日志");
    Frame();
    EXPECT_EQ(console->windowRect, engine::Rect(20, 20, 1880, 1040));
    engine::GUI::MoveWindow(123456, engine::Rect(50, 60, 1880, 1040));
    Frame();
    EXPECT_EQ(console->windowRect, engine::Rect(50, 60, 1880, 1040)) << "a drag moves it";

    console->HandleLog("kept", "", LogType::Log);
    engine::GUI::ClickNext("关闭日志");
    Frame();
    EXPECT_EQ(console->windowRect, engine::Rect(-100, -100, -500, -500));
    EXPECT_EQ(console->logs.size(), 1u) << "closing keeps the lines";
}

TEST_F(ConsoleTest, ClearEmptiesTheListAndCollapseIsAToggle) {
    engine::GUI::ClickNext("打开日志");
    Frame();
    const engine::Rect open = console->windowRect;
    console->HandleLog("a", "", LogType::Log);
    // Both inputs are queued for the same frame, so one pass has to handle the click and the
    // toggle.
    engine::GUI::ClickNext("Clear");
    engine::GUI::ToggleNext("Collapse");
    Frame();
    EXPECT_TRUE(console->logs.empty());
    EXPECT_TRUE(console->collapse);
    EXPECT_EQ(console->windowRect, open);
    const GuiCall* toggle = Find(GuiCallKind::Toggle);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->tooltip, "Hide repeated messages.");
}

}  // namespace
