#pragma once
// Makes its toggles exclusive: at most one on, and exactly one unless
// allowSwitchOff is set.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {

class Toggle;

class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    // Switches every other toggle off (with or without their notices).
    void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    Toggle* GetFirstActiveToggle() const;
    void SetAllTogglesOff(bool sendCallback = true);
    // Without allowSwitchOff: switches the first toggle on when none is.
    void EnsureValidState();
    const std::vector<Handle<Toggle>>& toggles() const { return toggles_; }

    void Start() override;
    void Fields(FieldIo& io) override;

private:
    std::vector<Handle<Toggle>> toggles_;
};

}  // namespace engine
