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
