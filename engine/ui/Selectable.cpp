/*
 * Tracks press, hover and selection flags from pointer and event system callbacks and derives one
 * visible state from them on demand. Nothing is cached: currentTint asks currentSelectionState,
 * which asks IsInteractable, so a change in an enclosing CanvasGroup shows at the next query.
 * Pressing goes through the event system, and hasSelection_ changes only when OnSelect, OnDeselect
 * or OnDisable runs.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/FieldIo.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Selectable::Awake() {
    if (Owner() && !dynamic_cast<RectTransform*>(Owner()->GetTransform())) Owner()->AddComponent<RectTransform>();
    if (!targetGraphic.Get()) targetGraphic = GetComponent<Graphic>();
}

// Clears the flags because the matching up, exit or deselect events may not arrive while disabled,
// which would leave the control looking pressed afterwards.
void Selectable::OnDisable() {
    pointerDown_ = pointerInside_ = hasSelection_ = false;
}

RectTransform* Selectable::rectTransform() const {
    return Owner() ? dynamic_cast<RectTransform*>(Owner()->GetTransform()) : nullptr;
}

bool Selectable::IsInteractable() const { return interactable_ && CanvasGroup::AllowsInteraction(Owner()); }

// The order sets the priority: disabled hides everything else, and a selected control under the
// pointer reports Selected, not Highlighted.
Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (IsPressed()) return SelectionState::Pressed;
    if (hasSelection_) return SelectionState::Selected;
    if (IsHighlighted()) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

Color Selectable::currentTint() const {
    switch (currentSelectionState()) {
        case SelectionState::Normal: return colors.normalColor * colors.colorMultiplier;
        case SelectionState::Highlighted: return colors.highlightedColor * colors.colorMultiplier;
        case SelectionState::Pressed: return colors.pressedColor * colors.colorMultiplier;
        case SelectionState::Selected: return colors.selectedColor * colors.colorMultiplier;
        case SelectionState::Disabled: return colors.disabledColor * colors.colorMultiplier;
    }
    return colors.normalColor;
}

void Selectable::Select() {
    EventSystem* es = EventSystem::current();
    // A selection change may be under way when a callback calls this; starting another inside it
    // is refused.
    if (!es || es->alreadySelecting()) return;
    es->SetSelectedGameObject(Owner());
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    if (IsInteractable()) {
        EventSystem* es = e.eventSystem ? e.eventSystem : EventSystem::current();
        if (es && !es->alreadySelecting()) es->SetSelectedGameObject(Owner(), e);
    }
    // Set even when the control is not interactable; currentSelectionState still reports Disabled
    // then.
    pointerDown_ = true;
}

void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    pointerDown_ = false;
}

void Selectable::OnPointerEnter(PointerEventData&) { pointerInside_ = true; }
// Leaves pointerDown_ set, so moving back in with the button held shows the pressed state again.
void Selectable::OnPointerExit(PointerEventData&) { pointerInside_ = false; }
void Selectable::OnSelect(BaseEventData&) { hasSelection_ = true; }
void Selectable::OnDeselect(BaseEventData&) { hasSelection_ = false; }

void Selectable::Fields(FieldIo& io) {
    io("interactable", interactable_);
    int t = static_cast<int>(transition);
    io("transition", t);
    transition = static_cast<Transition>(t);
    io("targetGraphic", targetGraphic);
}

}  // namespace engine
