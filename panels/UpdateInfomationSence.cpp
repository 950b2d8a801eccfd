// The view switch: the big map, one car's small map, and a logout notice.
#include "engine/app/Log.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "foundation/DateTime.h"
#include "livemap/AreaData.h"
#include "livemap/CameraControl.h"
#include "livemap/CarController.h"
#include "livemap/NativeBridgeHelper.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "net/SocketHelper.h"
#include "panels/DateProcess.h"
#include "panels/SetMessageToText.h"
#include "panels/UpdateInfomation.h"

using engine::Log;

namespace {

// Switches the panel between the big map and one car's view, and tidies up when a student or a
// device leaves. LogInOrOutSence picks one of three paths, and AutoExit can go back through it to
// reach the big map. The paths share AllState: the selected device id, the current map and the
// start of the running page stay. Widgets are held in handles that may be empty, so they are
// tested before use and a missing one is passed over. Calls that need the selected id must run
// before ToBigMap clears it.
void Show(engine::SceneObject* o, bool on) {
    if (o) o->SetActive(on);
}
void Show(const engine::Handle<engine::SceneObject>& handle, bool on) { Show(handle.Get(), on); }

void SetText(const engine::Handle<engine::Text>& handle, const std::string& value) {
    if (engine::Text* t = handle.Get()) t->text = value;
}

SetMessageToText* Records() { return SetMessageToText::_instance.Get(); }

void HideErrorPrompt() {
    if (SetMessageToText* records = Records()) Show(records->_errorPrompt, false);
}

// "true"/"false" in any case; anything else counts as false.
bool ParseBool(std::string text) {
    // std::tolower needs a value in the unsigned char range; a plain char can be negative, which
    // would be undefined behaviour.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text == "true";
}

}  // namespace

// Reports the stay that is ending, then starts the next one. Resetting beginTime first would
// report a stay of almost no length. With a start of 10:00 and a switch at 10:05, the report
// carries 10:00 and 10:05 is kept for the next switch.
void UpdateInfomation::SendPageStay(const char* source) {
    DateProcess::SetBuriedPoint(EBuriedPoint::Robot_PageStay, source, "", "", AllState::_coachUse.beginTime, "");
    AllState::_coachUse.beginTime = DateTime::UtcNow();
}

void UpdateInfomation::LogInOrOutSence(const std::string& deviceId, ESenceInfo senceInfo) {
    switch (senceInfo) {
        case ESenceInfo::smallMap: ToSmallMap(deviceId); break;
        case ESenceInfo::bigMap: ToBigMap(); break;
        case ESenceInfo::autoExit: AutoExit(deviceId); break;
    }
}

// The id is stored before the branches because the live one reads it back. The current map is
// written last, so whatever is called from here still sees the map being left.
void UpdateInfomation::ToSmallMap(const std::string& deviceId) {
    WebGlMger* map = WebGlMger::Instance.Get();
    const bool live = map && map->isLiveBroadcast;
    if (SetMessageToText* records = Records()) records->OnClickCloseLianXiJiLu();
    SetText(_XunLianLeiXing, "-");
    isShowLianxiMode = true;
    Show(_norrow, false);
    Show(areaSelectPanel, false);
    AllState::_currentStudentDeviceID = deviceId;

    if (live) {
        // An empty dictionary leaves the rating strip as it was. A filled one without a score
        // entry hides it; "True" shows it, "1" does not.
        if (!AllState::liveStreamingDic.empty()) {
            auto score = AllState::liveStreamingDic.find("score");
            Show(LiveToRateObject(), score != AllState::liveStreamingDic.end() && ParseBool(score->second));
        }
        Show(liveSpeedPanel, true);
        Show(_details, false);
        Show(_showMessage, false);
        if (engine::AudioListener* listener = al.Get()) listener->SetEnabled(false);
        Show(objLianXi, false);
        Show(_resultBtn, false);
        SetForecastPass(AllState::_currentStudentDeviceID);
    } else {
        Show(_details, true);
        Show(_showMessage, true);
        if (ClickBtnNew* button = mClickBtnNew.Get()) button->Init(AllState::StudentPage.Find(deviceId));
        // Both branches set the listener, so opening an ordinary view after a live one turns sound
        // back on.
        if (engine::AudioListener* listener = al.Get()) listener->SetEnabled(true);
        // ToBigMap puts this rect back to 1.0; the live branch leaves it alone.
        if (map)
            if (CameraControl* control = map->control.Get()) control->SetRect(0.75f);
        SetForecastPass(deviceId);
        GetVideoDate();
        if (SetMessageToText* records = Records()) records->LogInOrOutSence(ESenceInfo::smallMap);
        SetCallButtonState(1);
        SetVoiceButtonState(false);
    }

    Log::Info("进入小地图,当前设备id=" + AllState::_currentStudentDeviceID);
    SendPageStay("1");
    if (map) map->SetCameraState(CameraMoveState::CameraMoveState_ToSmall, true);
    AllState::_currentMap = ESenceInfo::smallMap;
}

// The hang-up comes first, while the call states and the selected id it relies on still exist.
// Both are cleared further down, and the current map changes last.
void UpdateInfomation::ToBigMap() {
    WebGlMger* map = WebGlMger::Instance.Get();
    if (CallDevice) {
        // find adds no entry for an unknown device, and a device without one counts as having no
        // call.
        auto it = _deviceCallStateDict.find(*CallDevice);
        if (it != _deviceCallStateDict.end() && it->second != NewECallState::none)
            ProcessPhone(NewECallState::Hangup, AllState::_currentStudentDeviceID);
    }

    NativeBridgeHelper::BackPressed();
    Show(_unSign, false);
    if (ClickBtnNew* button = mClickBtnNew.Get()) button->Init(nullptr);
    Show(_details, false);
    Show(_showMessage, false);
    Show(_minMapCallIn, false);
    for (const auto& banner : _breakList) Show(banner, false);

    if (map) {
        if (CameraControl* control = map->control.Get()) {
            control->SetRect(1.0f);
            control->SetEnabled(true);
        }
        // With no current area there are no angles to return to, so the camera reset is skipped.
        if (map->currentArea) map->ResetCamera(map->currentArea->RotX, map->currentArea->RotY);
    }
    if (SetMessageToText* records = Records()) records->LogInOrOutSence(ESenceInfo::bigMap);

    SendPageStay("2");

    AllState::_currentStudentDeviceID.clear();
    Log::Info("进入大地图当前设备id=" + AllState::_currentStudentDeviceID);
    Show(_norrow, true);
    if (map) {
        map->SetCameraState(CameraMoveState::CameraMoveState_ToBig, false);
        // ToSmallMap hides this panel without touching areaSelectShown; ShowAreaSelect sets the
        // flag together with the panel.
        if (map->isMuchScene()) ShowAreaSelect(true);
    }
    Show(liveSpeedPanel, false);
    _deviceCallStateDict.clear();
    AllState::_currentMap = ESenceInfo::bigMap;
}

// _logOutState decides how much goes: 1 keeps the car and marks it as having no student, 2 removes
// the car and its records. With another value only the record reset below takes effect.
void UpdateInfomation::AutoExit(const std::string& deviceId) {
    WebGlMger* map = WebGlMger::Instance.Get();
    NewECallState callStateBefore = NewECallState::none;
    if (StudentPageInfo* record = AllState::StudentPage.Find(deviceId)) {
        // Saved before the record is overwritten, because the device branch must still know
        // whether a call was answered. Only the id and the plate carry over into the fresh record.
        callStateBefore = record->callState;
        StudentPageInfo fresh;
        fresh.Deviceid = record->Deviceid;
        fresh.CarNumber = record->CarNumber;
        *record = fresh;
    }
    Log::Info("autoExit:" + deviceId);

    engine::SceneObject* car = engine::SceneObject::Find(deviceId, true);
    // The record reset above stands even when there is no car object or map to go on with.
    if (!car || !map) return;
    // Guards the changes to the open view, so another car's departure does not disturb it.
    const bool selected = deviceId == AllState::_currentStudentDeviceID;
    const std::string& leaving = AllState::_logOutStudent.deviceId;

    if (map->_logOutState == 1) {
        Log::Info("学员退出了 deviceId=" + deviceId + ",_logOutStudentid=" + leaving);
        if (StudentPageInfo* record = AllState::StudentPage.Find(deviceId)) {
            record->StartTime = std::to_string(SocketHelper::DateConvert());
            record->StuName = "未登录";
            record->UserId.clear();
            // Parts apart, as the roster sync passes them: a plate holding "_"
            // would not survive the text form.
            map->JoinCar(deviceId, record->CarNumber, record->StuName);
        }
        if (selected) {
            SetText(_XunLianLeiXing, "-");
            HideErrorPrompt();
            SetForecastPass(std::nullopt);
            // Runs the return button's own listeners, as a press would, instead of switching maps
            // here.
            if (SetMessageToText* records = Records())
                if (engine::Button* back = records->_returnBtn.Get()) back->onClick.Invoke();
            Show(LiveToRateObject(), false);
        }
        return;
    }
    if (map->_logOutState != 2) return;

    // DestroyObj needs the component alive. After DestroyImmediate neither the car nor its
    // controller may be touched.
    if (CarController* controller = car->GetComponent<CarController>()) controller->DestroyObj();
    engine::Object::DestroyImmediate(car);
    if (selected) {
        if (callStateBefore == NewECallState::AlreadyAnswer) {
            SocketHelper::AndroidTalk("s1", "大屏挂电话了");
            ProcessPhone(NewECallState::none, deviceId);
        }
        SetText(_XunLianLeiXing, "-");
        HideErrorPrompt();
        // Without a fixed single device the view falls back to the big map, and the entries go
        // first so that the switch runs without the departed car. With one, the view stays, a
        // toast is shown and the entries are dropped at the end.
        if (map->singleDeviceID.empty()) {
            map->cars.erase(deviceId);
            AllState::StudentPage.Remove(deviceId);
            LogInOrOutSence(deviceId, ESenceInfo::bigMap);
            return;
        }
        if (SetMessageToText* records = Records()) records->ShowToast("未找到该设备", false);
    }
    Log::Info("设备退出了 deviceId=" + deviceId + ",_logOutStudentid=" + leaving +
              ",currendid =" + AllState::_currentStudentDeviceID);
    map->cars.erase(deviceId);
    AllState::StudentPage.Remove(deviceId);
}
