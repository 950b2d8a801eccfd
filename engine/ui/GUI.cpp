/*
 * Runs immediate-mode GUI code without drawing: each control call is recorded as a GuiCall, and
 * its result comes from input queued beforehand. RunPass clears the record, calls OnGUI on the
 * enabled behaviours and leaves the calls readable until the next pass. Queued clicks, toggles,
 * moves and scrolls wait across passes until a control takes them. GUI and GUILayout share one
 * static State, so their calls form a single ordered list.
 */
#include "engine/ui/GUI.h"

#include <algorithm>

#include "engine/core/Handle.h"
#include "engine/core/SafeCall.h"
#include "engine/ui/UiHooks.h"

namespace engine {

namespace {
// The window field is the id of the window whose function is running, -1 outside any window.
struct State {
    std::vector<GuiCall> calls;
    std::vector<std::string> clicks, toggles;
    std::vector<std::pair<int, Rect>> moves;
    std::vector<Vector2> scrolls;
    std::vector<Handle<GuiBehaviour>> drawers;
    int window = -1;
};
// Built on first use, so it's ready even when called from another file's static initialisation.
State& S() {
    static State s;
    return s;
}
// Removes only the first match, so each queued entry serves one control: with "OK" queued twice,
// two "OK" buttons each get one click.
bool Take(std::vector<std::string>& list, const std::string& text) {
    auto it = std::find(list.begin(), list.end(), text);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}
}  // namespace

Color GUI::contentColor = Color::white;
Color GUI::color = Color::white;
Color GUI::backgroundColor = Color::white;
bool GUI::enabled = true;

// The reference points into the calls vector and the next Record may invalidate it, so callers
// fill in their fields before recording anything else.
GuiCall& GUI::Record(GuiCallKind kind, const GUIContent& content) {
    GuiCall c;
    c.kind = kind;
    c.text = content.text;
    c.tooltip = content.tooltip;
    c.windowId = S().window;
    c.contentColor = contentColor;
    c.color = color;
    S().calls.push_back(std::move(c));
    return S().calls.back();
}

// Enabled is tested first, so a disabled control leaves the click queued for a later enabled one
// with the same text.
bool GUI::TakeClick(const std::string& text) { return enabled && Take(S().clicks, text); }
bool GUI::TakeToggle(const std::string& text) { return enabled && Take(S().toggles, text); }
// Scrolls aren't matched to a view: the oldest goes to whichever scroll view asks first, even
// while GUI is disabled.
Vector2 GUI::TakeScroll(Vector2 fallback) {
    auto& s = S().scrolls;
    if (s.empty()) return fallback;
    Vector2 v = s.front();
    s.erase(s.begin());
    return v;
}

bool GUI::Button(const Rect& position, const GUIContent& content) {
    const bool clicked = TakeClick(content.text);
    GuiCall& c = Record(GuiCallKind::Button, content);
    c.hasRect = true;
    c.rect = position;
    c.value = clicked;
    return clicked;
}

void GUI::Label(const Rect& position, const GUIContent& content) {
    GuiCall& c = Record(GuiCallKind::Label, content);
    c.hasRect = true;
    c.rect = position;
}

bool GUI::Toggle(const Rect& position, bool value, const GUIContent& content) {
    // A queued toggle flips the passed value: true comes back as false. The caller must keep the
    // result and pass it in next time.
    const bool v = TakeToggle(content.text) ? !value : value;
    GuiCall& c = Record(GuiCallKind::Toggle, content);
    c.hasRect = true;
    c.rect = position;
    c.value = v;
    return v;
}

void GUI::Box(const Rect& position, const GUIContent& content) {
    GuiCall& c = Record(GuiCallKind::Box, content);
    c.hasRect = true;
    c.rect = position;
}

// Runs func at once, so its controls are recorded between the Window and EndWindow calls. The
// caller must store the returned rect for a move to last.
Rect GUI::Window(int id, const Rect& clientRect, const std::function<void(int)>& func, const GUIContent& title) {
    Rect result = clientRect;
    auto& moves = S().moves;
    for (auto it = moves.begin(); it != moves.end(); ++it)
        if (it->first == id) {
            // Takes one move per call; a second move queued for the same id waits for the next
            // call.
            result = it->second;
            moves.erase(it);
            break;
        }
    GuiCall& c = Record(GuiCallKind::Window, title);
    c.hasRect = true;
    // Records the rect passed in, so a move shows up in the record only once the caller passes the
    // new rect back.
    c.rect = clientRect;
    c.id = id;
    // Saved and restored so that nested windows work: after an inner window 2 ends, controls are
    // tagged with outer window 1 again.
    const int outer = S().window;
    S().window = id;
    if (func) func(id);
    S().window = outer;
    // Recorded after the restore, so this call carries the enclosing window's id in windowId, as
    // the opening call does. The earlier reference c may be stale by now.
    GuiCall& end = Record(GuiCallKind::EndWindow, GUIContent());
    end.id = id;
    return result;
}

void GUI::DragWindow(const Rect& position) {
    GuiCall& c = Record(GuiCallKind::DragWindow, GUIContent());
    c.hasRect = true;
    c.rect = position;
}

Vector2 GUI::BeginScrollView(const Rect& position, Vector2 scrollPosition, const Rect& viewRect) {
    const Vector2 v = TakeScroll(scrollPosition);
    GuiCall& c = Record(GuiCallKind::BeginScrollView, GUIContent());
    c.hasRect = true;
    c.rect = position;
    c.scroll = v;
    (void)viewRect;
    return v;
}

void GUI::EndScrollView() { Record(GuiCallKind::EndScrollView, GUIContent()); }

const std::vector<GuiCall>& GUI::Calls() { return S().calls; }

std::vector<std::string> GUI::Texts(GuiCallKind kind) {
    std::vector<std::string> out;
    for (auto& c : S().calls)
        if (c.kind == kind) out.push_back(c.text);
    return out;
}

void GUI::ClickNext(const std::string& text) { S().clicks.push_back(text); }
void GUI::ToggleNext(const std::string& text) { S().toggles.push_back(text); }
void GUI::MoveWindow(int id, const Rect& rect) { S().moves.emplace_back(id, rect); }
void GUI::ScrollNext(Vector2 v) { S().scrolls.push_back(v); }

// Queued input is kept, since it's normally queued before the pass that consumes it.
void GUI::BeginPass() {
    S().calls.clear();
    S().window = -1;
}

void GUI::EndPass() { S().window = -1; }

void GUI::RunPass() {
    BeginPass();
    // Iterates over a copy because OnGUI may enable or disable behaviours, which edits the list.
    // One enabled during the pass first draws in the next; one disabled before its turn is skipped
    // by the check below.
    auto drawers = S().drawers;
    for (auto& h : drawers)
        if (GuiBehaviour* d = h.Get(); d && d->IsActiveAndEnabled()) SafeCall(d, "OnGUI", [d] { d->OnGUI(); });
    // Drops handles whose behaviour no longer exists.
    std::erase_if(S().drawers, [](const Handle<GuiBehaviour>& h) { return !h.Get(); });
    EndPass();
}

// Leaves the registered drawers alone, so enabled behaviours keep drawing after a reset.
void GUI::Reset() {
    State& s = S();
    s.calls.clear();
    s.clicks.clear();
    s.toggles.clear();
    s.moves.clear();
    s.scrolls.clear();
    s.window = -1;
    contentColor = color = backgroundColor = Color::white;
    enabled = true;
}

// Layout controls record their options instead of a rect; click matching is shared with
// GUI::Button.
bool GUILayout::Button(const GUIContent& content, std::vector<GUILayoutOption> options) {
    const bool clicked = GUI::TakeClick(content.text);
    GuiCall& c = GUI::Record(GuiCallKind::Button, content);
    c.options = std::move(options);
    c.value = clicked;
    return clicked;
}

void GUILayout::Label(const GUIContent& content, std::vector<GUILayoutOption> options) {
    GUI::Record(GuiCallKind::Label, content).options = std::move(options);
}

bool GUILayout::Toggle(bool value, const GUIContent& content, std::vector<GUILayoutOption> options) {
    const bool v = GUI::TakeToggle(content.text) ? !value : value;
    GuiCall& c = GUI::Record(GuiCallKind::Toggle, content);
    c.options = std::move(options);
    c.value = v;
    return v;
}

void GUILayout::Box(const GUIContent& content, std::vector<GUILayoutOption> options) {
    GUI::Record(GuiCallKind::Box, content).options = std::move(options);
}

// The gap is stored as a Width option, in vertical groups too.
void GUILayout::Space(float pixels) {
    GUI::Record(GuiCallKind::Space, GUIContent()).options = {{GUILayoutOption::Kind::Width, pixels}};
}
void GUILayout::FlexibleSpace() { GUI::Record(GuiCallKind::FlexibleSpace, GUIContent()); }
void GUILayout::BeginHorizontal(std::vector<GUILayoutOption> options) {
    GUI::Record(GuiCallKind::BeginHorizontal, GUIContent()).options = std::move(options);
}
void GUILayout::EndHorizontal() { GUI::Record(GuiCallKind::EndHorizontal, GUIContent()); }
void GUILayout::BeginVertical(std::vector<GUILayoutOption> options) {
    GUI::Record(GuiCallKind::BeginVertical, GUIContent()).options = std::move(options);
}
void GUILayout::EndVertical() { GUI::Record(GuiCallKind::EndVertical, GUIContent()); }

Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, std::vector<GUILayoutOption> options) {
    const Vector2 v = GUI::TakeScroll(scrollPosition);
    GuiCall& c = GUI::Record(GuiCallKind::BeginScrollView, GUIContent());
    c.options = std::move(options);
    c.scroll = v;
    return v;
}
void GUILayout::EndScrollView() { GUI::EndScrollView(); }

Rect GUILayout::Window(int id, const Rect& screenRect, const std::function<void(int)>& func, const GUIContent& title,
                       std::vector<GUILayoutOption> options) {
    // Remembers an index rather than a reference, because func may grow the vector. With 4 calls
    // recorded, the window lands at index 4 and its contents follow from 5.
    const std::size_t at = GUI::Calls().size();
    Rect r = GUI::Window(id, screenRect, func, title);
    S().calls[at].options = std::move(options);
    return r;
}

// Subclasses that override this must call it, or their OnGUI never runs. Enabling again doesn't
// add a second entry.
void GuiBehaviour::OnEnable() {
    ui::EnsureFrameHooks();
    auto& d = S().drawers;
    for (auto& h : d)
        if (h.Get() == this) return;
    d.emplace_back(this);
}

void GuiBehaviour::OnDisable() {
    std::erase_if(S().drawers, [this](const Handle<GuiBehaviour>& h) { return !h.Get() || h.Get() == this; });
}

}  // namespace engine
