// The panel's set-up: the overlay panels from their packaged templates under
// "Canvas", their buttons, and the loading screen.
#include <algorithm>

#include "engine/app/Log.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/math/Color.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "foundation/DateTime.h"
#include "foundation/DeveloperExtension.h"
#include "engine/core/Time.h"
#include "livemap/AllSprite.h"
#include "livemap/CarController.h"
#include "livemap/NativeBridgeHelper.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "net/SocketHelper.h"
#include "panels/LiveToRatePanel.h"
#include "panels/PanelChildLookup.h"
#include "panels/UpdateInfomation.h"

using engine::Log;

namespace {

// Builds the overlays from templates, wires their buttons, and runs the loading screen, the logout
// dialog and the brake countdown. Awake works in a fixed order: a panel is made before its
// children are looked up, and those are found before they are wired or given a starting state.
// NoPower, SetProgress, ShowResultBtn and ShowAreaSelect store their value as well as showing it,
// so one given before Awake is applied there. ClickBack decides whether a back press returns to
// the big map or opens the logout dialog.
void Show(const engine::Handle<engine::SceneObject>& handle, bool on) {
    if (engine::SceneObject* o = handle.Get()) o->SetActive(on);
}

engine::Button* ButtonOf(const engine::Handle<engine::SceneObject>& handle) {
    engine::SceneObject* o = handle.Get();
    return o ? o->GetComponent<engine::Button>() : nullptr;
}

void SetClickable(const engine::Handle<engine::SceneObject>& handle, bool on) {
    if (engine::Button* b = ButtonOf(handle)) b->SetInteractable(on);
}

// Without an object, or a Button on it, the listener is dropped silently, so a template lacking a
// child does not stop the set-up.
template <class Fn>
void OnClick(const engine::Handle<engine::SceneObject>& handle, Fn fn) {
    if (engine::Button* b = ButtonOf(handle)) b->onClick.AddListener(std::move(fn));
}

void ToFront(const engine::Handle<engine::SceneObject>& handle) {
    if (engine::SceneObject* o = handle.Get()) o->GetTransform()->SetAsLastSibling();
}

bool LiveBroadcast() {
    WebGlMger* map = WebGlMger::Instance.Get();
    return map && map->isLiveBroadcast;
}

// The bar's share of a percentage text ("42%" is 0.42); a text that starts
// with no number leaves the bar empty.
float ProgressFraction(const std::string& text) {
    int percent = 0;
    for (char c : text) {
        // Stops at the first character that is not a digit: "42.9%" gives 42 and "-5%" gives 0.
        if (c < '0' || c > '9') break;
        // Capping at each digit keeps the product at 1009 or below, so a long number cannot
        // overflow. "250%" goes 2, 25, 100 and fills the bar.
        percent = std::min(percent * 10 + (c - '0'), 100);
    }
    return static_cast<float>(percent) / 100.0f;
}

}  // namespace

// A missing template is logged and gives an empty handle, which the helpers above accept. Passing
// false for hidden does not switch the panel on; it keeps the state saved in the template.
engine::Handle<engine::SceneObject> UpdateInfomation::MakePanel(const char* path, bool hidden) {
    engine::Prefab prefab = engine::Resources::LoadTemplate(path);
    if (!prefab) {
        Log::Error(std::string("面板模板不存在 ") + path);
        return {};
    }
    engine::SceneObject* canvas = engine::SceneObject::Find("Canvas");
    // Without a canvas the panel hangs under this component's own object.
    if (!canvas) canvas = Owner();
    engine::SceneObject* made = engine::Instantiate(prefab, canvas->GetTransform());
    if (made && hidden) made->SetActive(false);
    return made ? engine::Handle<engine::SceneObject>(made) : engine::Handle<engine::SceneObject>{};
}

void UpdateInfomation::Awake() {
    // Set before the other steps, so code they reach can already find the panel.
    Instance = engine::Handle<UpdateInfomation>(this);
    isQuit = false;
    // The first page-stay event counts from here, not from the earliest date.
    AllState::_coachUse.beginTime = DateTime::UtcNow();
    if (AllSprite* sprites = AllSprite::Instance.Get()) sprites->LoadPackagedFaces();

    if (engine::SceneObject* l = engine::SceneObject::Find("Canvas/Loadiing", true)) loading = l;
    _details = MakePanel("Prefabs/UI/details", false);
    _norrow = MakePanel("Prefabs/UI/narrow", false);
    _showMessage = MakePanel("Prefabs/UI/ShowMessage", false);
    objLianXi = MakePanel("Prefabs/UI/WrongDate", true);
    _wrongDate_Min = MakePanel("Prefabs/UI/WrongDate_MinMap", true);
    liveSpeedPanel = MakePanel("Prefabs/UI/LiveSpeedPanel", false);
    liveSpeedText = panels::ComponentAt<engine::Text>(liveSpeedPanel.Get(), "Image/Speed");
    // A local is enough: the two banners inside are held through _breakList.
    engine::Handle<engine::SceneObject> brake = MakePanel("Prefabs/UI/Break", false);
    networkDisconnection = MakePanel("Prefabs/UI/NetworkDisconnection", false);
    _resultBtn = MakePanel("Prefabs/UI/Back", true);
    _logout = MakePanel("Prefabs/UI/Logout", false);
    _maxMapCallIn = MakePanel("Prefabs/UI/callIn", false);
    _minMapCallIn = MakePanel("Prefabs/UI/MinMapCallIn", false);
    _power = panels::ObjectAt(loading.Get(), "Power");
    _load = panels::ObjectAt(loading.Get(), "load");
    progreesText = panels::ComponentAt<engine::Text>(_load.Get(), "Text");
    if (engine::SceneObject* power = _power.Get())
        if (auto* text = power->GetComponentInChildren<engine::Text>(true)) _powerText = text;
    // Applies a message that arrived before the text existed. If none came, the template's own
    // wording stays.
    if (engine::Text* text = _powerText.Get(); text && !powerMessage.empty()) text->text = powerMessage;
    if (engine::Text* text = progreesText.Get(); text && !progreesValue.empty()) text->text = progreesValue;

    WireLogout();

    areaSelectPanel = MakePanel("Prefabs/UI/AreaSelectPanel", true);
    if (areaSelectShown) Show(areaSelectPanel, true);
    progreesImage = panels::ComponentAt<engine::Image>(_load.Get(), "Image");
    // Not guarded by an empty test as the text is: with no progress yet, the bar is set to 0.
    if (engine::Image* bar = progreesImage.Get()) bar->SetFillAmount(ProgressFraction(progreesValue));
    _voice = panels::ObjectAt(_details.Get(), "Back/soundOff");
    OnClick(_voice, [this] { ClickVoice(); });
    _call = panels::ObjectAt(_details.Get(), "Back/callPhone");
    OnClick(_call, [this] { ClickCallPhone(); });
    if (engine::SceneObject* shache = panels::ObjectAt(_details.Get(), "Back/shache").Get())
        mClickBtnNew = shache->GetOrAddComponent<ClickBtnNew>();

    FindCarDataFields();
    WireStripSlide();

    _video = panels::ComponentAt<engine::RectTransform>(_details.Get(), "Back/Video");
    _noRoom = panels::ComponentAt<engine::RectTransform>(_details.Get(), "Back/NoRoom");
    // ClickVoice and ToSmallMap switch this listener. If the main camera has none, al stays as it
    // was and they skip that step.
    if (engine::Camera* camera = engine::Camera::main())
        if (auto* listener = camera->Owner()->GetComponent<engine::AudioListener>()) al = listener;
    FindCallFields();
    // Both call panels use the same child paths and handlers, so answering or hanging up works
    // alike from either map.
    for (engine::SceneObject* panel : {_minMapCallIn.Get(), _maxMapCallIn.Get()}) {
        OnClick(panels::ObjectAt(panel, "back/callIn"), [this] { ClickCalling(); });
        OnClick(panels::ObjectAt(panel, "back/hangup"), [this] { ClickHangup(); });
    }

    // The order matters: RelieveBreak counts down on the entry at index 1. ToBigMap hides them
    // all.
    _breakList = {panels::ObjectAt(brake.Get(), "breakTure"), panels::ObjectAt(brake.Get(), "breakFales")};
    if (engine::SceneObject* norrow = _norrow.Get())
        if (auto* button = norrow->GetComponentInChildren<engine::Button>(true)) {
            _removeCameraPoint = button;
            button->onClick.AddListener([this] { OnClickNorrow(); });
        }
    // The later call wins, so the result button ends up after the dialog. ClickBack raises the
    // dialog again when it opens it.
    ToFront(_logout);
    ToFront(_resultBtn);
    OnClick(_resultBtn, [this] { ClickBack(); });
    if (resultBtnShown) Show(_resultBtn, true);

    isBigMapIPCCall = false;
    canBack = true;
    // The strip starts in its lower position, so only the button that moves it up is offered.
    Show(btnshang, true);
    Show(btnxia, false);
    InitCarData();

    if (engine::SceneObject* strip = MakePanel("Prefabs/UI/LiveToRatePanel", true).Get())
        liveToRatePanel = strip->GetOrAddComponent<LiveToRatePanel>();
    // The call panels and dialogs start closed; the templates may show them.
    Show(_minMapCallIn, false);
    Show(_maxMapCallIn, false);
    Show(_logout, false);
    // Follows the present network state instead of starting closed like the panels above.
    Show(networkDisconnection, NetworkBannerShown());
}

// The component sits on the strip's root, so its owner is the object to show or hide. Null when
// the strip was not made, which Show accepts.
engine::SceneObject* UpdateInfomation::LiveToRateObject() const {
    LiveToRatePanel* strip = liveToRatePanel.Get();
    return strip ? strip->Owner() : nullptr;
}

// Needs _logout to have been made already, since both buttons are looked up inside it.
void UpdateInfomation::WireLogout() {
    engine::SceneObject* dialog = _logout.Get();
    OnClick(panels::ObjectAt(dialog, "Back/No"), [this] { Show(_logout, false); });
    engine::Handle<engine::SceneObject> yes = panels::ObjectAt(dialog, "Back/Yes");
    SetClickable(yes, true);
    OnClick(yes, [this, yes] {
        // Switched off first, so a second press cannot send another logout during the delay.
        SetClickable(yes, false);
        SocketHelper::AndroidDeviceLogout();
        // The logout message gets a second to go out before the exit is confirmed.
        DoDelay(1.0f, [] { NativeBridgeHelper::ConfirmExitFenrowCoach(); });
    });
}

void UpdateInfomation::WireStripSlide() {
    btnshang = panels::ObjectAt(_showMessage.Get(), "btnshang");
    btnxia = panels::ObjectAt(_showMessage.Get(), "btnxia");
    // Up or down by 93 units, then the other button takes over.
    auto slide = [this](engine::Handle<engine::SceneObject> from, engine::Handle<engine::SceneObject> to, float dy) {
        // Blocks a second press during the move. The target is relative to the present position,
        // so a press at 40 on the way from 0 to 93 would aim for 133.
        SetClickable(from, false);
        engine::SceneObject* strip = _showMessage.Get();
        if (!strip) return;
        engine::Transform* t = strip->GetTransform();
        engine::Vector3 end = t->LocalPosition();
        end.y += dy;
        engine::Tweens::LocalMove(t, end, 0.1f).SetEase(engine::Ease::Linear).OnComplete([from, to] {
            Show(from, false);
            Show(to, true);
            // This button was switched off when it was last pressed, so it must be made clickable
            // again as it takes over.
            SetClickable(to, true);
        });
    };
    // slide is captured by copy because the local is gone by the time a button is pressed. One
    // press each way takes y from 0 to 93 and back to 0.
    OnClick(btnshang, [this, slide] { slide(btnshang, btnxia, 93.0f); });
    OnClick(btnxia, [this, slide] { slide(btnxia, btnshang, -93.0f); });
}

// Types 1 and 5 have their own messages; any other value, 0 or 3 for example, gives the loading
// text. The message is stored first, so Awake can show it if the text widget does not exist yet.
void UpdateInfomation::NoPower(int type) {
    PowerID = type;
    if (type == 1)
        powerMessage =
            DeveloperExtension::SetColor("检测到您还没有开通智能教练权限，请联系工作人员开通。", engine::Color::red);
    else if (type == 5)
        powerMessage = "系统异常，请稍后重试";
    else
        powerMessage = "资源加载中...";
    if (engine::Text* text = _powerText.Get()) text->text = powerMessage;
}

// The raw text is displayed while the bar takes its fraction: "42%" is shown as written and fills
// 0.42.
void UpdateInfomation::SetProgress(const std::string& text) {
    progreesValue = text;
    if (engine::Text* shown = progreesText.Get()) shown->text = text;
    if (engine::Image* bar = progreesImage.Get()) bar->SetFillAmount(ProgressFraction(text));
}

// ToSmallMap hides this button directly in a live view, so the flag holds the last request made
// here, not what is on screen.
void UpdateInfomation::ShowResultBtn(bool show) {
    resultBtnShown = show;
    Show(_resultBtn, show);
}

void UpdateInfomation::ShowAreaSelect(bool show) {
    areaSelectShown = show;
    Show(areaSelectPanel, show);
}

// An ordinary session drops the loading screen at once. A live broadcast keeps it in front for
// four more seconds, covering the panels that have just been switched on.
void UpdateInfomation::LoadOver() {
    if (AllState::_currentMap == ESenceInfo::bigMap) {
        Show(_norrow, true);
        Show(objLianXi, true);
    } else {
        Show(_norrow, false);
    }
    if (!LiveBroadcast()) {
        Show(loading, false);
        return;
    }
    ToFront(loading);
    Invoke([this] { LiveBroadcastWait(); }, 4.0f, "LiveBroadcastWait");
}

void UpdateInfomation::LiveBroadcastWait() { Show(loading, false); }

// On the small map this acts as a back press and so obeys canBack; elsewhere it only sends the
// camera to its big-map state.
void UpdateInfomation::OnClickNorrow() {
    if (AllState::_currentMap == ESenceInfo::smallMap) {
        ClickBack();
        return;
    }
    if (WebGlMger* map = WebGlMger::Instance.Get()) map->SetCameraState(CameraMoveState::CameraMoveState_ToBig, false);
}

void UpdateInfomation::ClickBack() {
    if (!canBack) return;
    WebGlMger* map = WebGlMger::Instance.Get();
    // A map bound to one device has no big map to go back to, so back leads straight to the logout
    // dialog. No map at all counts as not bound.
    const bool single = map && !map->singleDeviceID.empty();
    engine::SceneObject* details = _details.Get();
    // An open details panel also counts as a car view, even if the current map does not say so.
    if (!single && (AllState::_currentMap == ESenceInfo::smallMap || (details && details->ActiveSelf()))) {
        // Ended before the switch, while the car's view is still the current one.
        if (isLoopPJ) StopPingJia();
        LogInOrOutSence(AllState::_currentStudentDeviceID, ESenceInfo::bigMap);
        return;
    }
    ToFront(_logout);
    Show(_logout, true);
}

void UpdateInfomation::ClickVoice() {
    Log::Error(std::string("点击了静音按钮了 ison=") + (voiceState ? "True" : "False"));
    // Flipped before anything reads it, so the icons, the listener and the native side all get the
    // new value. Going from true to false hides "open", shows "close", disables the listener and
    // passes "false".
    voiceState = !voiceState;
    Show(panels::ObjectAt(_voice.Get(), "open"), voiceState);
    Show(panels::ObjectAt(_voice.Get(), "close"), !voiceState);
    if (engine::AudioListener* listener = al.Get()) listener->SetEnabled(voiceState);
    NativeBridgeHelper::SwitchAudio(voiceState ? "true" : "false");
}

// The small-map panel is moved second, so it ends up after the big-map one.
void UpdateInfomation::SetCallLast() {
    ToFront(_maxMapCallIn);
    ToFront(_minMapCallIn);
}

// The action is moved into the timer's closure, which outlives this call. An empty one is allowed:
// calling an empty std::function would throw.
void UpdateInfomation::DoDelay(float f, std::function<void()> a) {
    Invoke([a = std::move(a)] {
        if (a) a();
    }, f);
}

// The id is taken by value because the coroutine goes on after the caller's string may be gone.
// The remaining time is a member, so setting it elsewhere lengthens or shortens a running
// countdown.
engine::Routine UpdateInfomation::RelieveBreak(std::string deviceId) {
    // A negative time ends the loop, and starting with one skips it. From 0.03 with steps of 0.02,
    // the time goes to 0.01 and then -0.01, where the banner is hidden and the loop stops.
    while (_waitTimes >= 0) {
        engine::WaitAwaiter step = engine::NextFixedStep();
        co_await step;
        _waitTimes -= engine::Time::DeltaTime();
        // Looked up again after each wait, since the banner may have been destroyed in the
        // meantime.
        engine::SceneObject* banner = _breakList.size() > 1 ? _breakList[1].Get() : nullptr;
        if (_waitTimes <= 0) {
            if (banner) banner->SetActive(false);
            // The device may have left during the countdown, so its record, its object and its
            // controller are each checked before the picture is changed.
            if (AllState::StudentPage.ContainsKey(deviceId))
                if (engine::SceneObject* car = engine::SceneObject::Find(deviceId, true))
                    if (auto* controller = car->GetComponent<CarController>())
                        if (AllSprite* sprites = AllSprite::Instance.Get())
                            controller->SetImage(sprites->CarNumberSprite(0));
        }
        // The cast cuts off the fraction, so 2.9 seconds shows as 2 and the last second shows as
        // 0.
        if (engine::Text* time = panels::ComponentAt<engine::Text>(banner, "Time").Get())
            time->text = std::to_string(static_cast<int>(_waitTimes));
    }
}
