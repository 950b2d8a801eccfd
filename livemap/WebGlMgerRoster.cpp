// The map manager's roster sync: cars join and leave with the roster, cards
// follow the brake state, the followed device is selected, logouts go to
// the detail panel.
#include <cctype>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/app/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "engine/math/Quaternion.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "livemap/AllSprite.h"
#include "livemap/CameraControl.h"
#include "livemap/CarController.h"
#include "livemap/WebGlMger.h"
#include "livemap/WebRequest.h"
#include "net/AllState.h"
#include "net/WebCarPageInfoResult.h"
#include "panels/LiveToRatePanel.h"
#include "panels/SetMessageToText.h"
#include "panels/UpdateInfomation.h"

namespace {

UpdateInfomation* Panel() { return UpdateInfomation::Instance.Get(); }

// Keeps empty pieces and always returns at least one: "D7_A1_" gives "D7", "A1" and "", and an
// empty text gives one empty string. JoinCar's text form relies on that when it reads parts[0]
// without a size check.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const auto at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// The object behind a panel handle, whether it holds the object or a component on it.
template <class T>
engine::SceneObject* ObjectOf(const engine::Handle<T>& handle) {
    T* held = handle.Get();
    // The branch has to be constexpr: the one not taken is dropped for the given T, so a scene
    // object type needs no Owner() and a component type needs no conversion to SceneObject.
    if constexpr (std::is_base_of_v<engine::SceneObject, T>)
        return held;
    else
        return held ? held->Owner() : nullptr;
}

// The record panel's toast: shown to stay, or hidden.
void Toast(const std::string& text, bool show) {
    SetMessageToText* records = SetMessageToText::_instance.Get();
    if (!records) return;
    if (show)
        records->ShowToast(text, false);
    else
        records->HideToast();
}

}  // namespace

// --- Per-frame roster work ---

void WebGlMger::RosterFrame() {
    // The sync comes before everything else here, so the panel refresh and the delayed follow
    // below work on a roster and a car list that already match. The flag goes back to 0 only after
    // the branch for 2 has read it.
    if (_isLoging >= 1) {
        engine::Log::Info("学员上线更新_isLoging=" + std::to_string(_isLoging));
        UpdateCarPointData();
        if (_isLoging == 2) {
            if (UpdateInfomation* panel = Panel()) {
                panel->SetForecastPass(AllState::_currentStudentDeviceID);
                if (!isLiveBroadcast) {
                    if (panel->IPC.empty()) panel->GetVideoDate();
                } else {
                    // Only the "score" entry matters. Its text decides whether the rating panel is
                    // visible, and without such an entry the panel stays as it was.
                    for (const auto& [key, value] : AllState::liveStreamingDic) {
                        if (key != "score") continue;
                        if (engine::SceneObject* rate = ObjectOf(panel->liveToRatePanel)) rate->SetActive(ReadFlag(value));
                    }
                }
            }
        }
        _isLoging = 0;
        if (!singleDeviceID.empty()) FollowSingleDevice();
    }
    if (_logOutState >= 1) {
        StudentLogout();
        _logOutState = 0;
    }
}

void WebGlMger::FollowSingleDevice() {
    // One pending follow: a later roster change replaces it, and the view is
    // read when it fires, since the map may have gone small meanwhile.
    followRoutine_.Stop();
    // Big map must hold both now and when the delay ends. The value captured here keeps a follow
    // scheduled from the small map from selecting a car if the view returns to the big map within
    // the half second.
    const bool onBigMap = AllState::_currentMap == ESenceInfo::bigMap;
    followRoutine_ = StartRoutine(DoDelay(0.5f, [this, onBigMap] {
        // An empty roster raises the toast and leaves it up; the next follow that finds at least
        // one record takes it down again.
        if (AllState::StudentPage.Count() == 0) {
            Toast("未找到该设备", true);
            return;
        }
        Toast({}, false);
        if (onBigMap && AllState::_currentMap == ESenceInfo::bigMap) ShowSingleCar();
    }));
}

// --- Roster sync ---

CarController* WebGlMger::Car(const std::string& id) const {
    // Null covers two cases, an id that was never added and an entry whose car object no longer
    // exists, so callers need just one check.
    auto it = cars.find(id);
    return it == cars.end() ? nullptr : it->second.Get();
}

// Departures are handled before joins, so a car is gone before its device could be joined again.
// The join pass then runs over the whole roster, not only the new devices, and JoinCar tells new
// from known ones.
void WebGlMger::UpdateCarPointData() {
    // Taken first: a handler below may queue more departures for the next sync.
    std::vector<std::string> departed;
    departed.swap(WebCarPageInfoResult::NeedDeleteStudentList);
    for (const std::string& id : departed) {
        // The record is the gate for the whole removal: an id listed twice does its work once,
        // because the first pass has removed the record.
        if (!AllState::StudentPage.ContainsKey(id)) continue;
        AllState::StudentPage.Remove(id);
        // Through the map's own list: a car the area pick hid is not found by name.
        if (auto it = cars.find(id); it != cars.end()) {
            if (CarController* car = it->second.Get()) {
                // DestroyObj needs the controller alive, so it precedes the destruction of the
                // object. The map entry goes last, and a device that returns later gets a new car.
                car->DestroyObj();
                engine::Object::DestroyImmediate(car->Owner());
            }
            cars.erase(it);
        }
        // When the departing device is the one open in the small-map detail, the view has to leave
        // it: the back button's handlers run as if it had been clicked, then the panel is told to
        // go to the big map.
        if (id == AllState::_currentStudentDeviceID && AllState::_currentMap == ESenceInfo::smallMap) {
            if (SetMessageToText* records = SetMessageToText::_instance.Get())
                if (engine::Button* back = records->_returnBtn.Get()) back->onClick.Invoke();
            if (UpdateInfomation* panel = Panel()) panel->LogInOrOutSence(id, ESenceInfo::bigMap);
        }
    }
    // The loop walks a copy of the keys and looks each record up again, because JoinCar can reach
    // the detail panel through SetCarState. A record that has disappeared by then is skipped.
    const std::vector<std::string> ids = AllState::StudentPage.Keys();
    for (const std::string& id : ids) {
        const StudentPageInfo* record = AllState::StudentPage.Find(id);
        if (!record || record->Deviceid.empty()) continue;
        // Parts apart: a plate or a name holding "_" would not survive the text form.
        JoinCar(record->Deviceid, record->CarNumber, record->StuName);
    }
}

// "D7_A1_Lee" joins device D7 with plate A1 and name Lee. Any other number of parts, such as the
// four of "D7_A_1_Lee", keeps only the first as the id and joins with an empty plate and name.
void WebGlMger::JoinCar(const std::string& data) {
    if (!isLoaded) return;
    const std::vector<std::string> parts = Split(data, '_');
    if (parts.size() == 3) {
        JoinCar(parts[0], parts[1], parts[2]);
        return;
    }
    engine::Log::Info("JoinCar 参数格式 不正确 缺少车牌号");
    JoinCar(parts[0], std::string(), std::string());
}

void WebGlMger::SetCardSprite(CarController& car, const StudentPageInfo& record) {
    AllSprite* sprites = AllSprite::Instance.Get();
    if (!sprites) return;
    if (record.breakStatus == EBreakState::none)
        car.SetImage(sprites->CarNumberSprite(0));
    else if (record.breakStatus == EBreakState::onBreak)
        car.SetImage(sprites->CarNumberSprite(2));
}

// Runs for every roster device at each sync, so a known id must not create a second car: it only
// gets its card face and name text refreshed, and its plate is left alone. Only an id without a
// live car goes on to the template.
void WebGlMger::JoinCar(const std::string& id, const std::string& plate, const std::string& name) {
    if (!isLoaded) return;
    if (id.empty()) {
        engine::Log::Info("空的id");
        return;
    }
    const std::string shown = isLiveBroadcast ? MaskName(name) : name;
    auto it = cars.find(id);
    // An entry whose car was destroyed elsewhere would keep the device off the map for good.
    if (it != cars.end() && !it->second.Get()) {
        cars.erase(it);
        it = cars.end();
    }
    if (it != cars.end()) {
        CarController* car = it->second.Get();
        if (const StudentPageInfo* record = AllState::StudentPage.Find(id)) SetCardSprite(*car, *record);
        // The face is already set at this point; a card without the expected text child just keeps
        // its old name.
        engine::Transform* canvas = car->canvas.Get();
        engine::Transform* text = canvas ? canvas->Find("ImageMoby/TextName") : nullptr;
        if (!text) return;
        if (auto* label = text->Owner()->GetComponent<engine::Text>()) label->text = shown;
        return;
    }

    engine::SceneObject* templateObj = _carTemplate.Get();
    if (!templateObj) {
        engine::Log::Error("车辆预制体为空");
        return;
    }
    engine::Log::Info("开始加载车辆name=" + name + ",card=" + plate + ",id=" + id +
                      "    AllState._isShowPlate:" + (AllState::_isShowPlate ? "True" : "False"));
    engine::SceneObject* obj =
        engine::Instantiate(templateObj, engine::Vector3(0, 1000, 0), engine::Quaternion::Identity());
    if (!obj) return;
    // The template is kept hidden, so the copy has to be switched on.
    obj->SetActive(true);
    // A template may carry its own controller with its settings (isPos, UseCarCache, wheel speed).
    auto* car = obj->GetOrAddComponent<CarController>();
    // SetCarCardState compares this object name with the coach's device ids, so it must stay equal
    // to the key in cars.
    obj->SetName(id);
    car->SetCard(plate, shown);
    // The car keeps its own copy; the roster's record stays the live one.
    StudentPageInfo record;
    if (const StudentPageInfo* held = AllState::StudentPage.Find(id))
        record = *held;
    else
        record.Deviceid = id;
    car->Init(id, record);
    car->SetCanvasState(AllState::_isShowPlate);
    // Registered before SetCarState below, so that code reached from there can already find the
    // car by its id.
    cars[id] = car;
    if (id == AllState::_currentStudentDeviceID) {
        engine::Log::Info("currentid=" + AllState::_currentStudentDeviceID + ",carid=" + id);
        // Set back to the big map first, so that SetCarState enters the detail as a move from the
        // big map to the small one.
        AllState::_currentMap = ESenceInfo::bigMap;
        SetCarState(id);
    }
    if (const StudentPageInfo* held = AllState::StudentPage.Find(id)) SetCardSprite(*car, *held);
}

std::string WebGlMger::MaskName(const std::string& name) {
    if (name.empty()) return "**";
    // One UTF-8 code point: the lead byte and its continuation bytes.
    std::size_t n = 1;
    while (n < name.size() && n < 4 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) ++n;
    return name.substr(0, n) + "**";
}

// Blanks around the word are ignored: in " TRUE\n" the first kept index is 1 and the last is 4, so
// four characters remain and the result is true. Text such as "1" or only blanks gives false.
bool WebGlMger::ReadFlag(const std::string& text) {
    std::string t;
    for (char c : text) t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto first = t.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return false;
    t = t.substr(first, t.find_last_not_of(" \t\r\n") - first + 1);
    return t == "true";
}

void WebGlMger::StudentLogout() {
    if (UpdateInfomation* panel = Panel()) panel->LogInOrOutSence(AllState::_logOutStudent.deviceId, ESenceInfo::autoExit);
}

void WebGlMger::ShowSingleCar() {
    CarController* car = Car(singleDeviceID);
    // SetFirst logs a missing car and returns false, so the detail view opens only for a device
    // that has a car on the map.
    if (!SetFirst(singleDeviceID) || !car) return;
    engine::Log::Info("点击了车辆id=" + singleDeviceID);
    if (UpdateInfomation* panel = Panel()) panel->ClickCarTime = 1;
    if (CameraControl* camera = control.Get())
        if (camera->ActionState == CameraMoveState::CameraMoveState_ToSmall) camera->targetObject = car->GetTransform();
    SetCarState(singleDeviceID);
}

void WebGlMger::ReflushCarNum() {
    if (UpdateInfomation* panel = Panel()) panel->ReflushCarNum();
}

// The records and the panel are reset together, so neither still shows a call that the other has
// dropped.
void WebGlMger::RemoveAllPhoneState() {
    engine::Log::Info("清除所有车辆通话状态");
    for (const std::string& id : AllState::StudentPage.Keys()) {
        if (StudentPageInfo* record = AllState::StudentPage.Find(id)) record->callState = NewECallState::none;
    }
    if (UpdateInfomation* panel = Panel()) {
        panel->SetCallStateNow(NewECallState::none);
        panel->ServerCallStr.reset();
    }
}

// Besides remembering the car, this narrows the camera to a distance of 10 to 20 around it. MinDis
// and MaxDis are not touched, so the area's own limits remain available to ResetCamera.
bool WebGlMger::SetFirst(const std::string& id) {
    CarController* car = Car(id);
    if (!car) {
        engine::Log::Info("当前ID：" + id + " 找不到车辆");
        return false;
    }
    first = car;
    if (CameraControl* camera = control.Get()) {
        camera->targetObject = car->GetTransform();
        camera->maxDistance = 20;
        camera->minDistance = 10;
    }
    return true;
}

// The panel normally carries out the switch to the small map; without one, the current device and
// map are written here directly so that the shared state still changes.
void WebGlMger::SetCarState(const std::string& deviceId) {
    if (UpdateInfomation* panel = Panel())
        panel->LogInOrOutSence(deviceId, ESenceInfo::smallMap);
    else {
        AllState::_currentStudentDeviceID = deviceId;
        AllState::_currentMap = ESenceInfo::smallMap;
    }
}

void WebGlMger::SetCarmeraTarget(engine::Transform* tr) {
    if (CameraControl* camera = control.Get()) camera->SetTargetObj(tr);
}

void WebGlMger::SetCarCardState(bool show) {
    for (auto& [id, handle] : cars) {
        CarController* car = handle.Get();
        if (!car) continue;
        if (!show) {
            car->SetCanvasState(true);
            continue;
        }
        // Hidden first, then shown again on a match: with D7 and D9 in the coach's list, the card
        // of D8 stays hidden. An empty list hides every card.
        car->SetCanvasState(false);
        for (const std::string& own : WebRequest::Instance()->CoachDeviceIDList)
            if (own == car->Owner()->Name()) car->SetCanvasState(true);
    }
}

void WebGlMger::ShowOil(const std::string& deviceId, bool show, float oilNum) {
    if (CarController* car = Car(deviceId))
        car->ShowOil(show, oilNum);
    else
        engine::Log::Info("场景中不存在改油量过低的车辆");
}

// A match directly under `tr` wins over deeper ones. After that the first child's whole subtree is
// searched before the second child is looked at, so with duplicate names the child order decides.
engine::Transform* WebGlMger::FindChild(engine::Transform* tr, const std::string& n) {
    if (!tr) return nullptr;
    if (engine::Transform* direct = tr->Find(n)) return direct;
    for (int i = 0; i < tr->ChildCount(); ++i)
        if (engine::Transform* hit = FindChild(tr->GetChild(i), n)) return hit;
    return nullptr;
}

// Removes no car and leaves the roster as it is; it only ends the record panel's error audio.
void WebGlMger::RemoveCar() {
    if (SetMessageToText* panel = SetMessageToText::_instance.Get()) panel->EndErrorAudio();
}

// Assets go with their last reference; there is no cache to empty.
void WebGlMger::OnCleanMemory() {}
