/*
 * Holds handles to the registered toggles and switches the others off when one goes on. The calls
 * run both ways: Toggle::Set calls NotifyToggleOn, which calls Set on the others, and these find
 * the new one on and accept being off. Registration order decides which toggle counts as first.
 */
#include "engine/ui/ToggleGroup.h"

#include <algorithm>

#include "engine/core/FieldIo.h"
#include "engine/ui/Toggle.h"

namespace engine {

void ToggleGroup::RegisterToggle(Toggle* toggle) {
    if (!toggle) return;
    for (auto& t : toggles_)
        if (t.Get() == toggle) return;
    toggles_.emplace_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
    // Also drops handles whose toggle is gone.
    std::erase_if(toggles_, [toggle](const Handle<Toggle>& t) { return !t.Get() || t.Get() == toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
    // Iterates over a copy, because listeners may register or unregister toggles meanwhile.
    auto list = toggles_;
    for (auto& h : list) {
        Toggle* t = h.Get();
        if (!t || t == toggle) continue;
        if (sendCallback)
            t->SetIsOn(false);
        else
            t->SetIsOnWithoutNotify(false);
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    for (auto& t : toggles_)
        if (t.Get() && t->isOn()) return true;
    return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (auto& t : toggles_)
        if (t.Get() && t->isOn()) out.push_back(t.Get());
    return out;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
    auto on = ActiveToggles();
    return on.empty() ? nullptr : on.front();
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    const bool old = allowSwitchOff;
    // Without this, Toggle::Set would switch the last active toggle back on.
    allowSwitchOff = true;
    auto list = toggles_;
    for (auto& h : list)
        if (Toggle* t = h.Get()) {
            if (sendCallback)
                t->SetIsOn(false);
            else
                t->SetIsOnWithoutNotify(false);
        }
    allowSwitchOff = old;
}

void ToggleGroup::EnsureValidState() {
    if (!allowSwitchOff && !AnyTogglesOn() && !toggles_.empty()) {
        if (Toggle* first = toggles_.front().Get()) {
            first->SetIsOn(true);
            // Covers the case where Set skipped the group because the toggle or group was not
            // active.
            NotifyToggleOn(first);
        }
    }
    auto on = ActiveToggles();
    // With A off and B and C on, B stays on and C goes off.
    if (on.size() > 1) NotifyToggleOn(on.front());
}

void ToggleGroup::Start() { EnsureValidState(); }

void ToggleGroup::Fields(FieldIo& io) { io("allowSwitchOff", allowSwitchOff); }

}  // namespace engine
