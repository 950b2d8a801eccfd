/*
 * Hides a toast at start, and shows it for two seconds when a click finds the input field missing
 * or empty.
 */
#include "panels/tes.h"

#include "engine/core/FieldIo.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

void tes::Start() {
    if (engine::SceneObject* t = toast.Get()) t->SetActive(false);
}

void tes::OnClickButton() {
    engine::InputField* field = input.Get();
    if (!field || field->text().empty()) ShowToast("请输入语音内容");
}

void tes::ShowToast(const std::string& text) {
    if (engine::Text* t = toastText.Get()) t->text = text;
    if (engine::SceneObject* t = toast.Get()) t->SetActive(true);
    // The action holds its own copy of the handle, so hiding the toast after the wait reads no
    // member of this component.
    StartRoutine(Delay(2.0f, [t = toast] {
        if (engine::SceneObject* o = t.Get()) o->SetActive(false);
    }));
}

engine::Routine tes::Delay(float seconds, std::function<void()> action) {
    co_await engine::Seconds(seconds);
    if (action) action();
}

void tes::Fields(engine::FieldIo& io) {
    io("toast", toast);
    io("toastText", toastText);
    io("input", input);
}
