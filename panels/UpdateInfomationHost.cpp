// Host notices: the network banner, the voice button, background and resume.
#include "engine/app/Log.h"
#include "engine/ui/Button.h"
#include "foundation/PlatformUtil.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "net/AsyncWebClient.h"
#include "net/ServerAPI.h"
#include "panels/PanelChildLookup.h"
#include "panels/UpdateInfomation.h"

using engine::Log;

namespace {

void Show(const engine::Handle<engine::SceneObject>& handle, bool on) {
    if (engine::SceneObject* o = handle.Get()) o->SetActive(on);
}

bool LiveBroadcast() {
    WebGlMger* map = WebGlMger::Instance.Get();
    return map && map->isLiveBroadcast;
}

}  // namespace

// Runs OnCloseNet on every call with true, repeated ones included, whereas SetServiceOffline runs
// it just on the change to offline.
void UpdateInfomation::SetNetworkDisconnection(bool isShow) {
    Log::Info(std::string("SetNetworkDisconnection isShow=") + (isShow ? "True" : "False"));
    networkShown_ = isShow;
    if (isShow) OnCloseNet();
    ShowNetworkBanner();
}

// Keeps its own flag beside networkShown_, so that one cause ending does not erase the other.
void UpdateInfomation::SetServiceOffline(bool offline) {
    if (offline == serviceOffline_) {
        // The view may have changed under a banner that is up.
        if (offline) ShowNetworkBanner();
        return;
    }
    Log::Info(std::string("SetServiceOffline offline=") + (offline ? "True" : "False"));
    serviceOffline_ = offline;
    if (offline) OnCloseNet();
    ShowNetworkBanner();
}

// Both setters store their flag before calling this, since the banner's state is worked out afresh
// here. The big or small image is picked from the view at the time of the call, and a live
// broadcast counts as big.
void UpdateInfomation::ShowNetworkBanner() {
    const bool shown = NetworkBannerShown();
    Show(networkDisconnection, shown);
    if (!shown) return;
    const bool big = LiveBroadcast() || AllState::_currentMap == ESenceInfo::bigMap;
    Show(panels::ObjectAt(networkDisconnection.Get(), "Imagebig"), big);
    Show(panels::ObjectAt(networkDisconnection.Get(), "Imagesmall"), !big);
}

// Exactly "1" means on; "0", an empty string or anything else means off.
void UpdateInfomation::SetVoiceState(const std::string& state) {
    Log::Error("SetVoiceState=" + state);
    SetVoiceButtonState(state == "1");
}

// Keeps the stored state, the open and close icons and the button in step. The button takes clicks
// just while the state is on.
void UpdateInfomation::SetVoiceButtonState(bool on) {
    voiceState = on;
    Show(panels::ObjectAt(_voice.Get(), "open"), on);
    Show(panels::ObjectAt(_voice.Get(), "close"), !on);
    if (engine::SceneObject* voice = _voice.Get())
        if (auto* button = voice->GetComponent<engine::Button>()) button->SetInteractable(on);
    Log::Info(std::string("设置声音状态 vState=") + (on ? "True" : "False"));
}

void UpdateInfomation::OnApplicationPause(bool pause) {
    if (qorvi::Util::PlatformUtil::IsAndroid()) SwitchBackGround(pause);
}

// Going to the background and coming back both leave the small map or the details view for the big
// map and close the socket; coming back then connects again. A live broadcast keeps its view.
void UpdateInfomation::SwitchBackGround(bool pause) {
    WebGlMger* map = WebGlMger::Instance.Get();
    if (map) map->isPasue = pause;
    engine::SceneObject* details = _details.Get();
    const bool detailShown = details && details->ActiveSelf();
    const bool live = LiveBroadcast();
    if (pause) {
        ++pauseNum;
        Log::Info("切后台了");
        if ((AllState::_currentMap == ESenceInfo::smallMap || detailShown) && !live)
            LogInOrOutSence(AllState::_currentStudentDeviceID, ESenceInfo::bigMap);
        // Existing() can give null, in which case there is no connection to close.
        if (AsyncWebClient* client = AsyncWebClient::Existing()) client->Close();
        return;
    }
    // Until the map is done a resume does nothing here: no view change and no connection.
    if (!map || !map->isDone) return;
    Log::Info("切前台了");
    if (AsyncWebClient* client = AsyncWebClient::Existing()) client->Close();
    if ((AllState::_currentMap == ESenceInfo::smallMap || detailShown) && !live)
        LogInOrOutSence(AllState::_currentStudentDeviceID, ESenceInfo::bigMap);
    // A resume notice with no pause before it, as may come at start-up, does not open a socket
    // here.
    if (pauseNum > 0) {
        Log::Info("后台返回，开始连socket");
        AsyncWebClient::Instance()->ConnectAsync(ServerCommon::ServerAPI::webScocketUrl);
    }
}
