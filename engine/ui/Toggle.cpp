/*
 * Keeps a toggle's value, its graphic and its group membership in step. Clicks and submits pass
 * through InternalToggle to Set, which settles the value with the group before it updates the
 * graphic and calls listeners. registered_ records whether the current group lists this toggle.
 */
#include "engine/ui/Toggle.h"

#include "engine/core/FieldIo.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ToggleGroup.h"

namespace engine {

void Toggle::Awake() {
    Selectable::Awake();
    ApplyGraphic();
}

void Toggle::OnEnable() {
    if (ToggleGroup* g = group_.Get()) {
        g->RegisterToggle(this);
        registered_ = true;
        if (isOn_ && g->IsActiveAndEnabled()) g->NotifyToggleOn(this);
    }
}

void Toggle::OnDisable() {
    Selectable::OnDisable();
    if (ToggleGroup* g = group_.Get(); g && registered_) g->UnregisterToggle(this);
    registered_ = false;
}

void Toggle::SetGroup(ToggleGroup* group) {
    // Leave the old group while group_ still points to it.
    if (ToggleGroup* old = group_.Get(); old && registered_) old->UnregisterToggle(this);
    registered_ = false;
    group_ = group;
    if (group && IsActiveAndEnabled()) {
        group->RegisterToggle(this);
        registered_ = true;
        if (isOn_ && group->IsActiveAndEnabled()) group->NotifyToggleOn(this);
    }
}

void Toggle::Set(bool on, bool notify) {
    if (isOn_ == on) return;
    const bool before = isOn_;
    // Stored before the group is asked, so AnyTogglesOn already sees the new value.
    isOn_ = on;
    ToggleGroup* g = group_.Get();
    if (g && g->IsActiveAndEnabled() && IsActiveAndEnabled()) {
        // Switching off the only toggle on finds none left and restores true, so no notice
        // follows. When another is already on, this one stays off.
        if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
            isOn_ = true;
            g->NotifyToggleOn(this, notify);
        }
    }
    ApplyGraphic();
    if (notify && isOn_ != before) onValueChanged.Invoke(isOn_);
}

void Toggle::ApplyGraphic() {
    if (Graphic* g = graphic.Get()) g->SetEnabled(isOn_);
}

void Toggle::InternalToggle() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    InternalToggle();
}

void Toggle::OnSubmit(BaseEventData&) { InternalToggle(); }

void Toggle::Fields(FieldIo& io) {
    Selectable::Fields(io);
    io("isOn", isOn_);
    io("graphic", graphic);
    io("group", group_);
}

}  // namespace engine
