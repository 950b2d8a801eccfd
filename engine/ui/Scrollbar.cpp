/*
 * Keeps a handle's anchors in step with a value and a size, and turns pointer drags back into
 * values. SetValue, SetValueWithoutNotify and dragging all end in Set, which clamps, snaps,
 * redraws and optionally notifies. A drag depends on the grab offset that OnBeginDrag stores, and
 * OnPointerDown clears it for each press.
 */
#include "engine/ui/Scrollbar.h"

#include "engine/core/FieldIo.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

void Scrollbar::Set(float v, bool notify) {
    v = Mathf::Clamp01(v);
    // Dividing by steps - 1 puts a position at both ends: with 5 steps, 0.6 becomes round(2.4) / 4
    // = 0.5. One step would divide by zero and is treated as continuous.
    if (steps_ > 1) v = Mathf::Round(v * (steps_ - 1)) / (steps_ - 1);
    if (v == value_) return;
    value_ = v;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value_);
}

void Scrollbar::SetSize(float s) {
    size_ = Mathf::Clamp01(s);
    UpdateVisuals();
}

void Scrollbar::SetNumberOfSteps(int n) {
    steps_ = n < 0 ? 0 : n;
    // Snaps the present value to the new steps; listeners hear of it only if it changes.
    Set(value_, true);
}

// The handle's anchors are relative to its parent, so pointer positions are measured in that
// rectangle; the bar's own serves as fallback.
RectTransform* Scrollbar::Track() const {
    if (RectTransform* h = handleRect.Get())
        if (auto* p = dynamic_cast<RectTransform*>(h->Parent())) return p;
    return rectTransform();
}

void Scrollbar::UpdateVisuals() {
    RectTransform* h = handleRect.Get();
    if (!h) return;
    const int a = axis();
    const bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    // Value 0.25 with size 0.2 spans 0.2..0.4 of the track; reversed directions mirror it to
    // 0.6..0.8.
    float mn = value_ * (1 - size_), mx = mn + size_;
    if (reverse) {
        const float m = 1 - mx;
        mx = 1 - mn;
        mn = m;
    }
    Vector2 amin = h->anchorMin(), amax = h->anchorMax();
    amin[a] = mn;
    amax[a] = mx;
    h->SetAnchorMin(amin);
    h->SetAnchorMax(amax);
}

void Scrollbar::UpdateDrag(Vector2 screen) {
    RectTransform* track = Track();
    if (!track) return;
    Vector2 local;
    Camera* cam = RectTransformUtility::EventCamera(track->GetCanvas());
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*track, screen, cam, local)) return;
    const Rect r = track->rect();
    const int a = axis();
    // Only the part not covered by the handle is travel for its centre. A track of 0..100 with
    // size 0.2 has 80 units starting at 10, so a pointer at 30 gives 0.25. A handle that fills the
    // track has no travel, and the value stays.
    const float length = (a == 0 ? r.width : r.height) * (1 - size_);
    if (length <= 0) return;
    const float start = (a == 0 ? r.x : r.y) + (a == 0 ? r.width : r.height) * size_ * 0.5f;
    float t = ((a == 0 ? local.x : local.y) - offset_[a] - start) / length;
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1 - t;
    SetValue(t);
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    offset_ = Vector2::Zero();
}

void Scrollbar::OnBeginDrag(PointerEventData& e) {
    if (e.button != InputButton::Left || !IsActiveAndEnabled() || !IsInteractable()) return;
    offset_ = Vector2::Zero();
    RectTransform* h = handleRect.Get();
    RectTransform* track = Track();
    if (h && track) {
        Camera* cam = RectTransformUtility::EventCamera(track->GetCanvas());
        Vector2 local;
        // Tests the press position, since the pointer may have left the handle by the time the
        // drag begins. A press elsewhere keeps a zero offset, so the handle's centre goes to the
        // pointer.
        if (RectTransformUtility::RectangleContainsScreenPoint(*h, e.pressPosition, cam) &&
            RectTransformUtility::ScreenPointToLocalPointInRectangle(*track, e.pressPosition, cam, local)) {
            // Grabbed on the handle: keep the grab point under the pointer.
            const Vector3 hc = track->InverseTransformPoint(h->TransformPoint(Vector3(h->rect().center().x, h->rect().center().y, 0)));
            offset_ = local - Vector2{hc.x, hc.y};
        }
    }
}

void Scrollbar::OnDrag(PointerEventData& e) {
    if (e.button != InputButton::Left || !IsActiveAndEnabled() || !IsInteractable()) return;
    UpdateDrag(e.position);
}

void Scrollbar::Start() { UpdateVisuals(); }

void Scrollbar::Fields(FieldIo& io) {
    Selectable::Fields(io);
    int d = static_cast<int>(direction);
    io("direction", d);
    io("value", value_);
    io("size", size_);
    io("numberOfSteps", steps_);
    io("handleRect", handleRect);
    direction = static_cast<Direction>(d);
}

}  // namespace engine
