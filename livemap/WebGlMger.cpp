#include "livemap/WebGlMger.h"

#include "net/AllState.h"

void WebGlMger::Awake() { Instance = engine::Handle<WebGlMger>(this); }

void WebGlMger::RemoveAllPhoneState() {
    for (const std::string& id : AllState::StudentPage.Keys()) {
        if (StudentPageInfo* record = AllState::StudentPage.Find(id)) record->callState = NewECallState::none;
    }
}
