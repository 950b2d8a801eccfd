#pragma once
// Immediate-mode GUI for tool views. Nothing is drawn: every call is
// recorded (GUI::Calls(), the current or last pass), and clicks, toggles,
// window drags and scrolls are injected by tests or a host:
//
//   engine::GUI::ClickNext("Clear");       // the next button "Clear" returns true once
//   loop.Step(dt);                         // GuiBehaviour::OnGUI runs on the render pass
//   EXPECT_EQ(engine::GUI::Calls()[0].text, "打开日志");
//
// Components draw by deriving from GuiBehaviour and overriding OnGUI; one
// pass per frame runs every enabled drawer in the order they were enabled.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"

namespace engine {

struct GUIContent {
    std::string text;
    std::string tooltip;
    GUIContent() = default;
    GUIContent(std::string t, std::string tip = {}) : text(std::move(t)), tooltip(std::move(tip)) {}
    GUIContent(const char* t) : text(t) {}
};

struct GUILayoutOption {
    enum class Kind { Width, Height, MinWidth, MaxWidth, MinHeight, MaxHeight, ExpandWidth, ExpandHeight };
    Kind kind = Kind::Width;
    float value = 0;
};

enum class GuiCallKind {
    Button,
    Label,
    Toggle,
    Box,
    Space,
    FlexibleSpace,
    Window,
    EndWindow,
    DragWindow,
    BeginScrollView,
    EndScrollView,
    BeginHorizontal,
    EndHorizontal,
    BeginVertical,
    EndVertical,
};

struct GuiCall {
    GuiCallKind kind = GuiCallKind::Label;
    std::string text;
    std::string tooltip;
    bool hasRect = false;  // absolute-position calls; layout calls have options instead
    Rect rect;
    std::vector<GUILayoutOption> options;
    int windowId = -1;   // the window the call was made in (-1: none)
    int id = 0;          // Window: its id
    bool value = false;  // Button: clicked; Toggle: the value returned
    Vector2 scroll;      // BeginScrollView: the position returned
    Color contentColor = Color::white;
    Color color = Color::white;
};

class GUI {
public:
    static Color contentColor;
    static Color color;
    static Color backgroundColor;
    static bool enabled;

    static bool Button(const Rect& position, const GUIContent& content);
    static void Label(const Rect& position, const GUIContent& content);
    static bool Toggle(const Rect& position, bool value, const GUIContent& content);
    static void Box(const Rect& position, const GUIContent& content);
    // Runs `func(id)` for the window's content; returns where the window is
    // (moved when a drag was injected with MoveWindow).
    static Rect Window(int id, const Rect& clientRect, const std::function<void(int)>& func, const GUIContent& title);
    static void DragWindow(const Rect& position = Rect(0, 0, 10000, 10000));
    static Vector2 BeginScrollView(const Rect& position, Vector2 scrollPosition, const Rect& viewRect);
    static void EndScrollView();

    // Recording and injection.
    static const std::vector<GuiCall>& Calls();
    static std::vector<std::string> Texts(GuiCallKind kind);  // texts of one kind of call, in order
    static void ClickNext(const std::string& buttonText);
    static void ToggleNext(const std::string& toggleText);
    static void MoveWindow(int id, const Rect& rect);
    static void ScrollNext(Vector2 scrollPosition);
    // A pass: clears the record, runs every enabled GuiBehaviour.
    static void RunPass();
    static void BeginPass();
    static void EndPass();
    // Drops the record, pending injections and colours (tests).
    static void Reset();

private:
    friend class GUILayout;
    friend class GuiBehaviour;
    static GuiCall& Record(GuiCallKind kind, const GUIContent& content);
    static bool TakeClick(const std::string& text);
    static bool TakeToggle(const std::string& text);
    static Vector2 TakeScroll(Vector2 fallback);
};

class GUILayout {
public:
    static GUILayoutOption Width(float w) { return {GUILayoutOption::Kind::Width, w}; }
    static GUILayoutOption Height(float h) { return {GUILayoutOption::Kind::Height, h}; }
    static GUILayoutOption MinWidth(float w) { return {GUILayoutOption::Kind::MinWidth, w}; }
    static GUILayoutOption MaxWidth(float w) { return {GUILayoutOption::Kind::MaxWidth, w}; }
    static GUILayoutOption MinHeight(float h) { return {GUILayoutOption::Kind::MinHeight, h}; }
    static GUILayoutOption MaxHeight(float h) { return {GUILayoutOption::Kind::MaxHeight, h}; }
    static GUILayoutOption ExpandWidth(bool e) { return {GUILayoutOption::Kind::ExpandWidth, e ? 1.0f : 0.0f}; }
    static GUILayoutOption ExpandHeight(bool e) { return {GUILayoutOption::Kind::ExpandHeight, e ? 1.0f : 0.0f}; }

    static bool Button(const GUIContent& content, std::vector<GUILayoutOption> options = {});
    static void Label(const GUIContent& content, std::vector<GUILayoutOption> options = {});
    static bool Toggle(bool value, const GUIContent& content, std::vector<GUILayoutOption> options = {});
    static void Box(const GUIContent& content, std::vector<GUILayoutOption> options = {});
    static void Space(float pixels);
    static void FlexibleSpace();
    static void BeginHorizontal(std::vector<GUILayoutOption> options = {});
    static void EndHorizontal();
    static void BeginVertical(std::vector<GUILayoutOption> options = {});
    static void EndVertical();
    static Vector2 BeginScrollView(Vector2 scrollPosition, std::vector<GUILayoutOption> options = {});
    static void EndScrollView();
    static Rect Window(int id, const Rect& screenRect, const std::function<void(int)>& func, const GUIContent& title,
                       std::vector<GUILayoutOption> options = {});
};

// A component that draws with GUI / GUILayout once per frame.
class GuiBehaviour : public Component {
public:
    virtual void OnGUI() = 0;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
