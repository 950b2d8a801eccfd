/*
 * Builds a status snapshot on request from two sources: values read on the spot from the map
 * manager, the roster and the global state, and motion values kept from events that came in
 * between calls. Capture calls Listen for each live car, which makes the car's entry in listeners_
 * and registers a handler; the handler then writes speed and gear into that entry. Until a usable
 * sample has been heard, a car's speed and gear keep their defaults.
 */
#include "livemap/MotionSampleText.h"
#include "net/MotionSample.h"
#include "app/scene/LiveStatus.h"

#include <any>

#include "engine/core/Transform.h"
#include "foundation/Reflection.h"
#include "livemap/AreaData.h"
#include "livemap/CarController.h"
#include "livemap/RobotCarStateModel.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "protocol/Smartdevice.pb.h"

namespace groundscreen {

using qorvi::Manager::EventManager;

LiveStatus::~LiveStatus() {
    for (auto& [id, l] : listeners_)
        if (l.car) EventManager::Instance().UnRegister(id, l.onEvent);
}

void LiveStatus::Listen(const std::string& deviceId, engine::SceneObject* car) {
    auto it = listeners_.find(deviceId);
    if (it != listeners_.end()) {
        if (it->second.car.Get() == car) return;
        // The device's car was made again: the old registration went with the old object.
        if (it->second.car) EventManager::Instance().UnRegister(deviceId, it->second.onEvent);
        // Erasing also drops the heard flag, speed and gear, so the new object doesn't show values
        // sent to the old one.
        listeners_.erase(it);
    }
    Listener& l = listeners_[deviceId];
    l.car = engine::Handle<engine::SceneObject>(car);
    // The handler looks its entry up by id on each event instead of holding l, because Listen may
    // have erased that entry. It keeps a bare this, which is why the destructor has to unregister.
    l.onEvent = EventManager::OnEvent([this, deviceId](const EventManager::Param& param) {
        if (param.empty()) return;
        const auto* sample = std::any_cast<MotionSample>(&param[0]);
        // A skipped sample changes nothing: the last speed and gear stay in the entry.
        if (!sample || !*sample || (*sample)->pos() == CarController::kOriginPos) return;
        RobotCarStateModel state;
        if (!MotionSampleText::ReadInfo((*sample)->info(), state)) return;
        auto found = listeners_.find(deviceId);
        if (found == listeners_.end()) return;
        found->second.heard = true;
        found->second.speed = state.CurCarSpeed;
        found->second.gear = state.gearsType;
    });
    EventManager::Instance().Register(deviceId, l.onEvent, car);
}

StatusSnapshot LiveStatus::Capture() {
    StatusSnapshot s;
    s.view = refl::EnumToString(AllState::_currentMap);
    s.selected = AllState::_currentStudentDeviceID;
    WebGlMger* map = WebGlMger::Instance.Get();
    if (!map) return s;
    if (map->currentArea) {
        s.area = map->currentArea->sceneName;
        s.areaName = map->currentArea->areaName;
    }
    for (const auto& [id, handle] : map->cars) {
        CarController* car = handle.Get();
        if (!car) continue;
        Listen(id, car->Owner());
        CarStatus c;
        c.deviceId = id;
        const StudentPageInfo* record = AllState::StudentPage.Find(id);
        // The roster's record wins; the car's own copy is the fallback, and with neither the four
        // texts stay at their defaults.
        if (!record && car->mStudentPageInfo) record = &*car->mStudentPageInfo;
        if (record) {
            c.plate = record->CarNumber;
            c.student = record->StuName;
            c.brake = refl::EnumToString(record->breakStatus);
            c.call = refl::EnumToString(record->callState);
        }
        const engine::Vector3 p = car->GetTransform()->Position();
        c.x = p.x;
        c.y = p.y;
        c.z = p.z;
        c.shown = car->Owner()->ActiveSelf();
        const Listener& l = listeners_[id];
        if (l.heard) {
            c.speed = l.speed;
            c.gear = refl::EnumToString(l.gear);
        }
        s.cars.push_back(std::move(c));
    }
    return s;
}

}  // namespace groundscreen
