// SetMessageToText: start-up, the per-frame pop-up clock, the toast, the view
// switch and the text helpers of the record panels.
#include "panels/SetMessageToText.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "engine/app/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "foundation/DateTime.h"
#include "foundation/Delegate.h"
#include "foundation/Utils.h"
#include "livemap/CameraControl.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "panels/DateProcess.h"
#include "panels/UpdateInfomation.h"

namespace {

// A null root gives null, so lookups can start from a panel that was never made.
engine::SceneObject* Deep(engine::SceneObject* root, std::string_view name) {
    if (!root) return nullptr;
    engine::Transform* t = Utils::FindDeepChild(root, name);
    return t ? t->Owner() : nullptr;
}

// An empty handle is passed over, which lets the view switch name panels whose template was
// missing.
void SetShown(const engine::Handle<engine::SceneObject>& h, bool show) {
    if (engine::SceneObject* o = h.Get()) o->SetActive(show);
}

// Counts the bytes that start a UTF-8 character by leaving out continuation bytes (10xxxxxx): "车牌"
// is six bytes but counts as 2.
std::size_t CodePoints(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// The first `count` code points of `s`.
std::string FirstCodePoints(const std::string& s, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // Cuts just before the next character's first byte, so no character is split: for
            // "a车b" and a count of 2, the cut is at byte 4, giving "a车".
            if (seen == count) return s.substr(0, i);
            ++seen;
        }
    }
    return s;
}

}  // namespace

// Makes a panel from its template and leaves it hidden until a view or an event shows it. A
// missing template is logged and gives null, which the callers store as an empty handle. Without a
// canvas the panel gets no parent.
engine::SceneObject* SetMessageToText::MakePanel(const char* path, engine::SceneObject* canvas) {
    if (!engine::Resources::Exists(path)) {
        engine::Log::Error(std::string("没有找到面板模板 ") + path);
        return nullptr;
    }
    engine::SceneObject* o =
        engine::Instantiate(engine::Resources::LoadTemplate(path), canvas ? canvas->GetTransform() : nullptr);
    if (o) o->SetActive(false);
    return o;
}

void SetMessageToText::Start() {
    _instance = engine::Handle<SetMessageToText>(this);
    engine::SceneObject* canvas = engine::SceneObject::Find("Canvas", true);
    canvas_ = canvas;
    // The flag keeps a repeated Start from subscribing twice, which would handle each reply twice.
    // OnDestroy uses it to undo exactly what was added.
    if (!handlersAdded_) {
        DateProcess::StudentWrongDate += qorvi::MakeDelegate(this, &SetMessageToText::AnalysisTraining);
        DateProcess::MinWrongDate += qorvi::MakeDelegate(this, &SetMessageToText::GetMinTraining);
        handlersAdded_ = true;
    }
    VoiceStart();
    _wrongDateBG = MakePanel("Prefabs/UI/WrongDateBG", canvas);

    UpdateInfomation* info = UpdateInfomation::Instance.Get();
    engine::SceneObject* objLianXi = info ? info->objLianXi.Get() : nullptr;
    lianxijilu = Deep(objLianXi, "lianxijilu");
    // The button and toggle callbacks hold this handle instead of `this`, so a click that comes
    // after the component is gone does nothing.
    auto self = engine::Handle<SetMessageToText>(this);
    if (auto* button = lianxijilu.Get() ? lianxijilu.Get()->GetComponent<engine::Button>() : nullptr)
        button->onClick.AddListener([self] {
            if (auto* s = self.Get()) s->OnClickLianXiJiLu();
        });
    WebGlMger* map = WebGlMger::Instance.Get();
    // With a single device selected the practice-record button stays hidden; LogInOrOutSence
    // applies the same rule when it returns to the big map.
    if (map && !map->singleDeviceID.empty()) SetShown(lianxijilu, false);
    if (engine::SceneObject* t = Deep(objLianXi, "chePaiToggle")) {
        bigPlateToggle_ = t->GetComponent<engine::Toggle>();
        // On means only the coach's own cards: it starts as the plates are shown.
        if (auto* toggle = bigPlateToggle_.Get()) toggle->SetIsOnWithoutNotify(!AllState::_isShowPlate);
        if (auto* toggle = bigPlateToggle_.Get())
            toggle->onValueChanged.AddListener([self, h = bigPlateToggle_](bool on) {
                if (auto* s = self.Get()) s->ClickChaPai(h.Get(), on);
            });
    }
    BindPracticePanel();

    // A bar that the detail panel already has is reused. This has to come before BindMinMapBar,
    // which looks for its button and toggle inside the bar.
    if (info && !info->_wrongDate_Min.Get())
        info->_wrongDate_Min = MakePanel("Prefabs/UI/WrongDate_MinMap", canvas);
    BindMinMapBar();

    if (info) info->SetCallLast();
    toast = MakePanel("Prefabs/UI/toast", canvas);
}

void SetMessageToText::Update() {
    VoiceUpdate();
    // Zero means the clock is stopped, so whoever shows a pop-up starts it with a value above
    // zero. That value counts towards the 4 seconds: started at 0.1, the pop-ups go after about
    // 3.9 seconds.
    if (wrongDataTimes > 0) {
        wrongDataTimes += engine::Time::DeltaTime();
        if (wrongDataTimes >= 4) {
            HidePopups();
            wrongDataTimes = 0;
        }
    }
}

void SetMessageToText::OnDestroy() {
    if (handlersAdded_) {
        // The delegate must name the same object and method as in Start to match the one added
        // there. The events belong to DateProcess and would otherwise keep a call into a destroyed
        // component.
        DateProcess::StudentWrongDate -= qorvi::MakeDelegate(this, &SetMessageToText::AnalysisTraining);
        DateProcess::MinWrongDate -= qorvi::MakeDelegate(this, &SetMessageToText::GetMinTraining);
        handlersAdded_ = false;
    }
}

// Adds listeners without removing earlier ones, so it is meant to run once per bar; a second run
// would make one click call OnClickCuoWuJiLu twice. With no detail panel or no bar, it leaves the
// handle empty and binds nothing.
void SetMessageToText::BindMinMapBar() {
    UpdateInfomation* info = UpdateInfomation::Instance.Get();
    engine::SceneObject* bar = info ? info->_wrongDate_Min.Get() : nullptr;
    cuowujilu = Deep(bar, "cuowujilu");
    auto self = engine::Handle<SetMessageToText>(this);
    if (auto* button = cuowujilu.Get() ? cuowujilu.Get()->GetComponent<engine::Button>() : nullptr)
        button->onClick.AddListener([self] {
            if (auto* s = self.Get()) s->OnClickCuoWuJiLu();
        });
    if (engine::SceneObject* t = Deep(bar, "chePaiToggle")) {
        minPlateToggle_ = t->GetComponent<engine::Toggle>();
        // The small map shows one car: its plate toggle changes nothing.
        if (auto* toggle = minPlateToggle_.Get()) toggle->onValueChanged.AddListener([](bool) {});
    }
}

// Leaves the clock running; Update resets it after calling this.
void SetMessageToText::HidePopups() {
    SetShown(WrongDateShow, false);
    SetShown(minWrongDateShow, false);
}

// Shows the toast, replacing the text of one still on screen. With `hit` true it hides itself
// after 2 seconds; with false it stays until HideToast is called.
void SetMessageToText::ShowToast(const std::string& text, bool hit) {
    engine::SceneObject* t = toast.Get();
    if (!t) return;
    WebGlMger* map = WebGlMger::Instance.Get();
    // During a live broadcast the caller's text is dropped and the toast says that the device is
    // offline.
    if (engine::Text* label = Utils::FindDeepChild<engine::Text>(t, "Text"))
        label->text = map && map->isLiveBroadcast ? "该设备已离线" : text;
    t->SetActive(true);
    // A toast meant to stay must not be hidden by the timer of an earlier one.
    toastRoutine_.Stop();
    if (hit) toastRoutine_ = StartRoutine(HideToastLater());
}

engine::Routine SetMessageToText::HideToastLater() {
    co_await engine::Seconds(2.0);
    HideToast();
}

void SetMessageToText::HideToast() { SetShown(toast, false); }

void SetMessageToText::ClickScroll(engine::SceneObject*) { engine::Log::Info("手抬起来了"); }

void SetMessageToText::SetCameraControl(bool enabled) {
    // The tagged main camera is tried first; the map's own reference serves when there is no such
    // camera or it lacks the component. If both fail, the call has no effect.
    CameraControl* control = nullptr;
    if (engine::SceneObject* cam = engine::SceneObject::FindWithTag("MainCamera", true))
        control = cam->GetComponent<CameraControl>();
    if (!control)
        if (WebGlMger* map = WebGlMger::Instance.Get()) control = map->control.Get();
    if (control) control->SetEnabled(enabled);
}

// Switches the panels between the two maps: what one view shows, the other hides. A null detail
// panel or map skips just the steps that need it, and a view other than these two changes nothing.
void SetMessageToText::LogInOrOutSence(ESenceInfo view) {
    UpdateInfomation* info = UpdateInfomation::Instance.Get();
    WebGlMger* map = WebGlMger::Instance.Get();
    if (view == ESenceInfo::bigMap) {
        if (info) SetShown(info->_wrongDate_Min, false);
        SetShown(lianxijilu, true);
        SetShown(BackGround, false);
        SetShown(_wrongDateBG, false);
        SetShown(_errorPrompt, false);
        SetShown(_wrongDate_MinMapBG, false);
        if (auto* source = _source.Get()) source->Stop();
        mapState = 1;
        if (info) SetShown(info->objLianXi, true);
        // Has to follow the calls above that show the same two objects, because it overrides them
        // for a single device.
        if (map && !map->singleDeviceID.empty()) {
            SetShown(lianxijilu, false);
            if (info) SetShown(info->objLianXi, false);
        }
    } else if (view == ESenceInfo::smallMap) {
        if (info) SetShown(info->objLianXi, false);
        SetShown(cuowujilu, true);
        SetShown(_wrongDate_MinMapBG, false);
        if (info) SetShown(info->_wrongDate_Min, true);
        // Takes the plate state as it is, while Start gives the big map's toggle its inverse.
        if (auto* toggle = minPlateToggle_.Get()) toggle->SetIsOn(AllState::_isShowPlate);
        if (isPlayWrongDate) EndErrorAudio();
    }
}

// Writes the value whole if it fits the label, else shortens it. With 10 characters and room for
// 6, it keeps 5 and adds the ellipsis as the sixth.
void SetMessageToText::SetTextWithEllipsis(engine::Text* text, const std::string& value) {
    if (!text) return;
    const int visible = text->CharactersVisibleInRect(value);
    const std::size_t total = CodePoints(value);
    // The sign is tested before the cast, since a negative count would turn into a huge unsigned
    // one and pass as fitting.
    if (visible >= 0 && static_cast<std::size_t>(visible) >= total) {
        text->text = value;
        return;
    }
    // Room for one character or less leaves the ellipsis alone.
    const std::size_t keep = visible > 1 ? static_cast<std::size_t>(visible - 1) : 0;
    text->text = FirstCodePoints(value, keep) + "…";
}

// Rewrites a date text in a fixed layout: mode 1 gives the date, 2 the time, 3 both with a space
// between. Text that does not parse and any other mode give an empty string, so callers see no
// error.
std::string SetMessageToText::PadDateTime(const std::string& text, int mode) {
    DateTime t;
    if (!DateTime::TryParse(text, t, true)) return "";
    // Two digits for every part but the year, which is written as it is.
    const std::string date = std::to_string(t.Year()) + t.ToString("-MM-dd");
    const std::string time = t.ToString("HH:mm:ss");
    switch (mode) {
        case 1: return date;
        case 2: return time;
        case 3: return date + " " + time;
        default: return "";
    }
}

// Reads a whole text as a finite number, ignoring spaces and tabs around it: " +90.5 " gives 90.5.
// Empty or blank text gives no value, which keeps it apart from a score of 0.
std::optional<double> SetMessageToText::ParseScore(const std::string& text) {
    std::size_t b = text.find_first_not_of(" \t");
    std::size_t e = text.find_last_not_of(" \t");
    if (b == std::string::npos) return std::nullopt;
    const char* first = text.data() + b;
    const char* last = text.data() + e + 1;
    // from_chars does not accept a leading plus sign.
    if (*first == '+') ++first;
    double value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    // Stopping before the end means trailing text, as in "90分", and is refused. from_chars also
    // accepts "inf" and "nan", hence the finite test.
    if (ec != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string SetMessageToText::ShortestNumber(double value) {
    char buffer[64];
    // Without a precision, to_chars writes the fewest digits that read back as the same value:
    // 90.0 becomes "90" and 0.5 stays "0.5", where std::to_string would give "90.000000" and
    // "0.500000".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return std::to_string(value);
    return std::string(buffer, end);
}
