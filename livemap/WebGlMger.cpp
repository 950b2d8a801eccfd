#include "livemap/WebGlMger.h"

#include <algorithm>

#include "engine/app/Log.h"
#include "net/AllState.h"

void WebGlMger::Awake() { Instance = engine::Handle<WebGlMger>(this); }

void WebGlMger::RemoveAllPhoneState() {
    for (const std::string& id : AllState::StudentPage.Keys()) {
        if (StudentPageInfo* record = AllState::StudentPage.Find(id)) record->callState = NewECallState::none;
    }
}

void WebGlMger::LoadFinish() { engine::Log::Error("资源下载完毕,开始加载"); }

void WebGlMger::progreesText(int p) { per = std::min(per + p, 98); }

void WebGlMger::SetmapPoint(float xMove, float yMove) {
    if (!AllState::_mapPoint.empty()) return;
    const engine::Vector3 c = curModel ? curModel->Position() : engine::Vector3::Zero();
    engine::Log::Info("mode=(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.z) + ")");
    AllState::_mapPoint.emplace_back(c.x + xMove * 0.5f, c.z + yMove * 0.5f);
    AllState::_mapPoint.emplace_back(c.x - xMove * 0.5f, c.z - yMove * 0.5f);
}
