/*
 * Maps a pointer position along a rectangle to a value in a range, and the value back to the
 * anchors of a fill and a handle. Pointer input becomes a fraction in UpdateDrag, passes through
 * SetNormalizedValue and ends in Set, which limits the value, redraws and notifies. UpdateVisuals
 * runs the other way, from value to fraction to anchors.
 */
#include "engine/ui/Slider.h"

#include "engine/core/FieldIo.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

float Slider::Clamp(float v) const {
    // Ordering the limits first lets a range run backwards, such as a minimum of 10 and a maximum
    // of 0.
    v = Mathf::Clamp(v, Mathf::Min(min_, max_), Mathf::Max(min_, max_));
    if (whole_) v = Mathf::Round(v);
    return v;
}

void Slider::Set(float v, bool notify) {
    v = Clamp(v);
    if (v == value_) return;
    value_ = v;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value_);
}

void Slider::SetMinValue(float v) {
    min_ = v;
    Set(value_, true);
    // Set returns early when the value still fits, but its place in the range has moved: 5 in
    // 0..10 sits at 0.5, and at 0.25 once the maximum is 20. The same holds for the maximum.
    UpdateVisuals();
}
void Slider::SetMaxValue(float v) {
    max_ = v;
    Set(value_, true);
    UpdateVisuals();
}
void Slider::SetWholeNumbers(bool on) {
    whole_ = on;
    Set(value_, true);
    UpdateVisuals();
}

float Slider::normalizedValue() const {
    // An empty range has no meaningful fraction, so it counts as the start instead of being
    // divided by.
    if (Mathf::Approximately(min_, max_)) return 0.0f;
    return Mathf::InverseLerp(min_, max_, value_);
}

void Slider::SetNormalizedValue(float v) { SetValue(Mathf::Lerp(min_, max_, v)); }

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    // Unlike a scrollbar, a press alone already moves the value to the pointer.
    if (e.button == InputButton::Left && IsActiveAndEnabled() && IsInteractable()) UpdateDrag(e);
}

void Slider::OnDrag(PointerEventData& e) {
    if (e.button == InputButton::Left && IsActiveAndEnabled() && IsInteractable()) UpdateDrag(e);
}

void Slider::UpdateDrag(PointerEventData& e) {
    RectTransform* area = rectTransform();
    if (RectTransform* h = handleRect.Get())
        if (auto* p = dynamic_cast<RectTransform*>(h->Parent())) area = p;
    if (!area) return;
    Vector2 local;
    Camera* cam = RectTransformUtility::EventCamera(area->GetCanvas());
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*area, e.position, cam, local)) return;
    const Rect r = area->rect();
    const bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    // With x = -100 and width 200, a local x of 50 gives 0.75, or 0.25 when the direction is
    // reversed. A rectangle without extent gives 0 before any reversal.
    float t = vertical ? (r.height != 0 ? (local.y - r.y) / r.height : 0) : (r.width != 0 ? (local.x - r.x) / r.width : 0);
    t = Mathf::Clamp01(t);
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1 - t;
    SetNormalizedValue(t);
}

void Slider::UpdateVisuals() {
    float t = normalizedValue();
    const bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    const int axis = (direction == Direction::BottomToTop || direction == Direction::TopToBottom) ? 1 : 0;
    if (RectTransform* f = fillRect.Get()) {
        Vector2 mn = f->anchorMin(), mx = f->anchorMax();
        // The fill grows from the starting end: at 0.25 it covers 0..0.25, or 0.75..1 when
        // reversed, with the handle at 0.75. The other axis keeps its anchors.
        mn[axis] = reverse ? 1 - t : 0;
        mx[axis] = reverse ? 1 : t;
        f->SetAnchorMin(mn);
        f->SetAnchorMax(mx);
    }
    if (RectTransform* h = handleRect.Get()) {
        Vector2 mn = h->anchorMin(), mx = h->anchorMax();
        mn[axis] = mx[axis] = reverse ? 1 - t : t;
        h->SetAnchorMin(mn);
        h->SetAnchorMax(mx);
    }
}

void Slider::Start() { UpdateVisuals(); }

void Slider::Fields(FieldIo& io) {
    Selectable::Fields(io);
    int d = static_cast<int>(direction);
    io("direction", d);
    io("minValue", min_);
    io("maxValue", max_);
    io("wholeNumbers", whole_);
    io("value", value_);
    io("fillRect", fillRect);
    io("handleRect", handleRect);
    direction = static_cast<Direction>(d);
    // Limits the loaded value only after the range and rounding flag are known. It does not notify
    // or redraw; Start places the graphics.
    if (io.Reading()) value_ = Clamp(value_);
}

}  // namespace engine
