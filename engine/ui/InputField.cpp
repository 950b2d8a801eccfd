/*
 * Keeps the typed text, filters what is added and mirrors the result into a label. A left click
 * gives focus, AppendText and Backspace then edit a decoded copy, and Set stores it, refreshes the
 * label and raises the change event. Submit or deselect ends the edit. Lengths are counted in code
 * points, not bytes.
 */
#include "engine/ui/InputField.h"

#include "engine/core/FieldIo.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextGenerator.h"

namespace engine {

void InputField::Start() { UpdateLabel(); }

void InputField::SetCharacterLimit(int limit) {
    characterLimit_ = limit < 0 ? 0 : limit;
    // Passing the current text through Set again cuts it to the new limit; text that already fits
    // raises no event.
    Set(text_, true);
}

void InputField::Set(std::string value, bool notify) {
    if (characterLimit_ > 0) {
        std::u32string cps = TextGenerator::Decode(value);
        if (static_cast<int>(cps.size()) > characterLimit_) {
            cps.resize(static_cast<std::size_t>(characterLimit_));
            value = TextGenerator::Encode(cps);
        }
    }
    // Compared after trimming, so input beyond a full limit counts as no change. The label is
    // refreshed before listeners run, so they see it up to date.
    if (value == text_) return;
    text_ = std::move(value);
    UpdateLabel();
    if (notify) onValueChanged.Invoke(text_);
}

bool InputField::Accepts(char32_t c, const std::u32string& sofar) const {
    if (c == U'\n' && lineType != LineType::MultiLineNewline) return false;
    switch (contentType) {
        case ContentType::Standard:
        case ContentType::Password:
            return true;
        case ContentType::IntegerNumber:
            // A minus is accepted only as the first character. In decimal mode, typing 1-2.3.4
            // into an empty field leaves 12.34.
            return (c >= U'0' && c <= U'9') || (c == U'-' && sofar.empty());
        case ContentType::DecimalNumber:
            return (c >= U'0' && c <= U'9') || (c == U'-' && sofar.empty()) ||
                   (c == U'.' && sofar.find(U'.') == std::u32string::npos);
        case ContentType::Alphanumeric:
            return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    }
    return true;
}

void InputField::AppendText(const std::string& typed) {
    if (!focused_ || readOnly) return;
    std::u32string now = TextGenerator::Decode(text_);
    for (char32_t c : TextGenerator::Decode(typed)) {
        if (characterLimit_ > 0 && static_cast<int>(now.size()) >= characterLimit_) break;
        // Each character is judged against the text built so far, and a refused one is skipped
        // without stopping the rest. Set runs once at the end, so one call raises at most one
        // event.
        if (Accepts(c, now)) now.push_back(c);
    }
    Set(TextGenerator::Encode(now), true);
}

void InputField::Backspace() {
    // The empty check matters because pop_back needs at least one character.
    if (!focused_ || readOnly || text_.empty()) return;
    std::u32string now = TextGenerator::Decode(text_);
    now.pop_back();
    Set(TextGenerator::Encode(now), true);
}

void InputField::ActivateInputField() {
    // readOnly is not tested here: such a field can take focus, but edits are ignored.
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    focused_ = true;
}

void InputField::DeactivateInputField() {
    // Makes onEndEdit fire once per focus, even when a submit is followed by a deselect. Focus is
    // cleared before the event, so a handler calling this again does nothing.
    if (!focused_) return;
    focused_ = false;
    onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    ActivateInputField();
}

void InputField::OnSubmit(BaseEventData&) { DeactivateInputField(); }
void InputField::OnUpdateSelected(BaseEventData&) {}

void InputField::OnDeselect(BaseEventData& e) {
    DeactivateInputField();
    Selectable::OnDeselect(e);
}

void InputField::UpdateLabel() {
    if (Text* t = textComponent.Get()) {
        // One star per code point, so a multi-byte character does not show as several.
        if (contentType == ContentType::Password)
            t->text = std::string(TextGenerator::Decode(text_).size(), '*');
        else
            t->text = text_;
    }
    if (Graphic* p = placeholder.Get()) p->SetEnabled(text_.empty());
}

void InputField::Fields(FieldIo& io) {
    Selectable::Fields(io);
    int ct = static_cast<int>(contentType), lt = static_cast<int>(lineType);
    // Written straight to the member, without the limit, label refresh or event of Set; Start
    // later brings the label into line.
    io("text", text_);
    io("characterLimit", characterLimit_);
    io("contentType", ct);
    io("lineType", lt);
    io("readOnly", readOnly);
    io("textComponent", textComponent);
    io("placeholder", placeholder);
    contentType = static_cast<ContentType>(ct);
    lineType = static_cast<LineType>(lt);
}

}  // namespace engine
