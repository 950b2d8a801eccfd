#pragma once
// Test view: checks that a voice text was entered and shows a toast for 2 s.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

namespace engine {
class InputField;
class SceneObject;
class Text;
}  // namespace engine

class tes : public engine::Component {
public:
    engine::Handle<engine::SceneObject> toast;
    engine::Handle<engine::Text> toastText;
    engine::Handle<engine::InputField> input;

    void Start() override;
    void OnClickButton();
    void ShowToast(const std::string& text);
    // Waits `seconds` of game time, then runs `action` when there is one.
    engine::Routine Delay(float seconds, std::function<void()> action);
    void Fields(engine::FieldIo& io) override;
};
