/*
 * Runs an immediate-mode drawer once per frame and checks the calls it recorded and the values the
 * calls handed back. The drawer keeps its own state (window rectangle, scroll, collapse flag,
 * lines), passes it in on each pass and stores what is returned. Clicks, toggles, moves and
 * scrolls are injected into the static GUI state before a frame and picked up by the matching call
 * in it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/ui/GUI.h"

namespace uitest {
namespace {

// A console-like drawer: two buttons, a movable window with a scroll list
// and a toolbar.
class Console : public GuiBehaviour {
public:
    std::vector<std::string> lines{"a", "b", "b"};
    bool collapse = false;
    Rect windowRect{-100, -100, -500, -500};
    Vector2 scroll;
    int clears = 0;

    void OnGUI() override {
        if (GUILayout::Button("打开日志", {GUILayout::Width(100), GUILayout::Height(50)})) windowRect = {20, 20, 1880, 1040};
        if (GUILayout::Button("关闭日志", {GUILayout::Width(100), GUILayout::Height(50)}))
            windowRect = {-100, -100, -500, -500};
        // The returned rectangle has to be stored, or a move of the window would be lost on the
        // next pass. The buttons come first, so a click on one of them already changes the window
        // in the same pass.
        windowRect = GUILayout::Window(123456, windowRect, [this](int) { Draw(); }, "Console");
    }

private:
    void Draw() {
        scroll = GUILayout::BeginScrollView(scroll);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Only neighbours are compared: "a", "b", "b" shows as "a", "b", but "b", "a", "b"
            // would stay as it is. The check on i keeps the first line from looking at one before
            // it.
            if (collapse && i > 0 && lines[i] == lines[i - 1]) continue;
            GUI::contentColor = Color::yellow;
            GUILayout::Label(lines[i]);
        }
        // The colour is shared state and would otherwise tint the controls drawn after the list.
        GUI::contentColor = Color::white;
        GUILayout::EndScrollView();
        GUILayout::BeginHorizontal();
        if (GUILayout::Button(GUIContent("Clear", "Clear the contents of the console."),
                              {GUILayout::Width(100), GUILayout::Height(50)})) {
            // The labels of this pass are already drawn, so the list looks empty only from the
            // next pass on.
            lines.clear();
            ++clears;
        }
        collapse = GUILayout::Toggle(collapse, GUIContent("Collapse", "Hide repeated messages."),
                                     {GUILayout::ExpandWidth(false)});
        GUILayout::EndHorizontal();
        GUI::DragWindow(Rect(0, 0, 10000, 20));
    }
};

class Gui : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The GUI state is static and would carry calls and injected input from one test to the
        // next.
        GUI::Reset();
        console_ = SceneObject::Create("Console")->AddComponent<Console>();
    }
    void TearDown() override {
        GUI::Reset();
        UiFixture::TearDown();
    }
    Console* console_ = nullptr;
};

TEST_F(Gui, EachFrameRecordsOnePassInCallOrder) {
    Frame();
    Frame();
    const auto& calls = GUI::Calls();
    // Two buttons, window, scroll begin, three labels, scroll end, row begin, button, toggle, row
    // end, drag area and window end. Two frames were run, so the record holds the last pass alone
    // and not 28 calls.
    ASSERT_EQ(calls.size(), 14u);
    EXPECT_EQ(calls[0].kind, GuiCallKind::Button);
    EXPECT_EQ(calls[0].text, "打开日志");
    ASSERT_EQ(calls[0].options.size(), 2u);
    EXPECT_FLOAT_EQ(calls[0].options[0].value, 100);
    EXPECT_EQ(calls[2].kind, GuiCallKind::Window);
    EXPECT_EQ(calls[2].id, 123456);
    EXPECT_EQ(calls[2].text, "Console");
    EXPECT_EQ(calls[2].rect, Rect(-100, -100, -500, -500));
    EXPECT_EQ(calls[4].windowId, 123456);  // drawn inside the window
    EXPECT_EQ(calls[4].contentColor, Color::yellow);
    EXPECT_EQ(GUI::Texts(GuiCallKind::Label), (std::vector<std::string>{"a", "b", "b"}));
    EXPECT_EQ(calls[9].tooltip, "Clear the contents of the console.");
    EXPECT_EQ(calls.back().kind, GuiCallKind::EndWindow);
}

TEST_F(Gui, InjectedClicksTogglesAndDragsComeBackOnce) {
    GUI::ClickNext("打开日志");
    GUI::ToggleNext("Collapse");
    Frame();
    EXPECT_EQ(console_->windowRect, Rect(20, 20, 1880, 1040));
    EXPECT_TRUE(console_->collapse);
    // The toggle is drawn after the labels, so the collapsed list shows one frame later.
    Frame();
    EXPECT_EQ(GUI::Texts(GuiCallKind::Label), (std::vector<std::string>{"a", "b"}));
    GUI::MoveWindow(123456, Rect(50, 60, 1880, 1040));
    GUI::ScrollNext({0, 40});
    Frame();
    EXPECT_EQ(console_->windowRect, Rect(50, 60, 1880, 1040));
    EXPECT_FLOAT_EQ(console_->scroll.y, 40);
    GUI::ClickNext("Clear");
    Frame();
    Frame();
    EXPECT_EQ(console_->clears, 1);  // consumed by the first pass
    EXPECT_TRUE(GUI::Texts(GuiCallKind::Label).empty());
    EXPECT_EQ(console_->windowRect, Rect(50, 60, 1880, 1040));  // clearing keeps the window
}

TEST_F(Gui, ADisabledDrawerDrawsNothing) {
    console_->SetEnabled(false);
    Frame();
    EXPECT_TRUE(GUI::Calls().empty());
}

}  // namespace
}  // namespace uitest
