#pragma once
// An on/off control. onValueChanged runs only when the value changes. In a
// ToggleGroup, switching one on switches the others off first (their
// listeners run before the new one's); without allowSwitchOff the group
// keeps one on, so switching the on toggle off again changes nothing.
// `graphic` (the check mark) is enabled while on.
#include "engine/core/Handle.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Graphic;
class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    UIEvent<bool> onValueChanged;
    Handle<Graphic> graphic;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }

    ToggleGroup* group() const { return group_.Get(); }
    void SetGroup(ToggleGroup* group);

    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit(BaseEventData& e) override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Fields(FieldIo& io) override;

private:
    void Set(bool on, bool notify);
    void InternalToggle();
    void ApplyGraphic();

    bool isOn_ = true;
    Handle<ToggleGroup> group_;
    bool registered_ = false;
};

}  // namespace engine
