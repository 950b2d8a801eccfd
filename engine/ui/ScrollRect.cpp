/*
 * Moves a content rectangle behind a view in answer to drags, the wheel, scrollbars and its own
 * momentum. Nearly every path first calls UpdateBounds, which caches both boxes in the view's
 * local space; CalculateOffset then measures from those boxes how far a proposed move would leave
 * a gap at an edge. Input handlers place the content at once, while LateUpdate adds spring and
 * inertia, derives the drag velocity and reports changes to scrollbars and listeners. The cached
 * boxes must match the content's current position before an offset is computed, so code that moves
 * the content refreshes them afterwards.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>

#include "engine/core/FieldIo.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Scrollbar.h"

namespace engine {

namespace {
// Exact comparison without tolerance, so even the smallest movement counts as a change.
bool Differs(Vector2 a, Vector2 b) { return a.x != b.x || a.y != b.y; }
}  // namespace

void ScrollRect::Awake() {
    if (Owner() && !dynamic_cast<RectTransform*>(Owner()->GetTransform())) Owner()->AddComponent<RectTransform>();
}

// Dropping the snapshot makes the next LateUpdate that has content refresh the scrollbars and
// raise onValueChanged, even if nothing moved.
void ScrollRect::OnEnable() {
    hasPrev_ = false;
    UpdateBounds();
}

// Ends the drag here because OnEndDrag may not follow; OnDrag then ignores events until a new
// OnBeginDrag, and no old momentum resumes on enabling.
void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = Vector2::Zero();
}

// The viewport wins when it is set; otherwise the owner's own rectangle serves. Null when neither
// exists.
RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport.Get()) return v;
    return Owner() ? dynamic_cast<RectTransform*>(Owner()->GetTransform()) : nullptr;
}

RectTransform* ScrollRect::rectTransform() const {
    return Owner() ? dynamic_cast<RectTransform*>(Owner()->GetTransform()) : nullptr;
}

// The old bar's listener is removed before the handle is replaced, otherwise that bar would go on
// scrolling this content. Passing null only detaches. The new bar is then brought to the content's
// present position without notifying, so attaching it does not scroll anything.
void ScrollRect::SetHorizontalScrollbar(Scrollbar* bar) {
    if (Scrollbar* old = hbar_.Get()) old->onValueChanged.RemoveListener(hbarListener_);
    hbar_ = bar;
    if (bar) hbarListener_ = bar->onValueChanged.AddListener([this](float v) { SetNormalizedPositionAxis(v, 0); });
    UpdateBounds();
    UpdateScrollbars(Vector2::Zero());
}

void ScrollRect::SetVerticalScrollbar(Scrollbar* bar) {
    if (Scrollbar* old = vbar_.Get()) old->onValueChanged.RemoveListener(vbarListener_);
    vbar_ = bar;
    if (bar) vbarListener_ = bar->onValueChanged.AddListener([this](float v) { SetNormalizedPositionAxis(v, 1); });
    UpdateBounds();
    UpdateScrollbars(Vector2::Zero());
}

// Takes the content's corners through world space into the view's local space, so scale and
// rotation between the two are included. The result is the axis-aligned box around the four
// corners, or an empty box at the origin without content or view.
ScrollRect::Box ScrollRect::ContentBoundsInView() const {
    RectTransform* c = content.Get();
    RectTransform* v = viewRect();
    if (!c || !v) return {};
    Vector3 corners[4];
    c->GetWorldCorners(corners);
    const Matrix4x4 toView = v->WorldToLocalMatrix();
    Box b;
    for (int i = 0; i < 4; ++i) {
        const Vector3 p = toView.MultiplyPoint3x4(corners[i]);
        // The first corner seeds the box; starting from zero would wrongly pull the view's origin
        // into it.
        if (i == 0) {
            b.min = b.max = {p.x, p.y};
        } else {
            b.min = Vector2::Min(b.min, {p.x, p.y});
            b.max = Vector2::Max(b.max, {p.x, p.y});
        }
    }
    return b;
}

void ScrollRect::UpdateBounds() {
    RectTransform* v = viewRect();
    if (!v) return;
    const Rect vr = v->rect();
    viewBounds_ = {vr.min(), vr.max()};
    if (!content.Get()) {
        contentBounds_ = {};
        return;
    }
    Box b = ContentBoundsInView();
    // Content smaller than the view grows to the view's size around its pivot,
    // so it rests at its pivot side instead of drifting.
    Vector2 size = b.size();
    Vector2 center = b.center();
    const Vector2 pivot = content->pivot();
    const Vector2 excess = viewBounds_.size() - size;
    for (int a = 0; a < 2; ++a)
        if (excess[a] > 0) {
            // With a view of 0..100 and content at 60..100 with pivot 1, the excess is 60 and the
            // centre moves from 80 to 50. The grown box is 0..100, so CalculateOffset sees no gap
            // and the content stays at the top.
            center[a] -= excess[a] * (pivot[a] - 0.5f);
            size[a] = viewBounds_.size()[a];
        }
    contentBounds_ = {center - size * 0.5f, center + size * 0.5f};
}

// Returns the correction that closes the gap left if the content moved by delta from where the
// cached bounds saw it. With a view of 0..100 and content that would span 10..210, the low edge
// shows a gap of 10 and the offset is -10. Locked axes and unrestricted movement give zero; when
// both edges show a gap, the low one decides.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    const Vector2 mn = contentBounds_.min + delta, mx = contentBounds_.max + delta;
    for (int a = 0; a < 2; ++a) {
        if (a == 0 ? !horizontal : !vertical) continue;
        if (mn[a] > viewBounds_.min[a])
            offset[a] = viewBounds_.min[a] - mn[a];
        else if (mx[a] < viewBounds_.max[a])
            offset[a] = viewBounds_.max[a] - mx[a];
    }
    return offset;
}

// Turns the distance pulled past an edge into a smaller visible one that keeps its sign and
// approaches, but does not reach, the view size. Pulling 50 in a view of 100 gives (1 - 1 / 1.275)
// * 100, about 21.6. A zero view size returns early to avoid dividing by it.
float ScrollRect::RubberDelta(float over, float viewSize) {
    if (viewSize == 0) return 0;
    return (1 - 1 / ((Mathf::Abs(over) * 0.55f / viewSize) + 1)) * viewSize * Mathf::Sign(over);
}

// Dragging, the wheel and LateUpdate all move the content through here, so an override affects
// them all; SetNormalizedPositionAxis bypasses it. A locked axis keeps its present coordinate
// whatever the caller asks for.
void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
    RectTransform* c = content.Get();
    if (!c) return;
    Vector2 now = c->anchoredPosition();
    if (!horizontal) position.x = now.x;
    if (!vertical) position.y = now.y;
    if (Differs(position, now)) {
        c->SetAnchoredPosition(position);
        UpdateBounds();
    }
}

// Pressing on a coasting view stops it, even if no drag follows.
void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    velocity_ = Vector2::Zero();
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != InputButton::Left || !IsActiveAndEnabled() || !content.Get()) return;
    UpdateBounds();
    RectTransform* v = viewRect();
    pointerStartLocal_ = Vector2::Zero();
    RectTransformUtility::ScreenPointToLocalPointInRectangle(*v, e.position, RectTransformUtility::EventCamera(v->GetCanvas()),
                                                             pointerStartLocal_);
    // OnDrag measures from this fixed pair of pointer and content positions rather than adding up
    // steps, so rounding and the rubber band's resistance do not build up during the drag.
    contentStartPosition_ = content->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || e.button != InputButton::Left || !IsActiveAndEnabled() || !content.Get()) return;
    RectTransform* v = viewRect();
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*v, e.position,
                                                                  RectTransformUtility::EventCamera(v->GetCanvas()), local))
        return;
    UpdateBounds();
    Vector2 position = contentStartPosition_ + (local - pointerStartLocal_);
    // The bounds describe the content where it is now, so the offset needs the move relative to
    // the current position, not to the start of the drag.
    const Vector2 offset = CalculateOffset(position - content->anchoredPosition());
    // Adding the offset puts the content exactly on the edge. Clamped movement stays there, while
    // elastic movement then subtracts the damped offset, which has the opposite direction, and so
    // lets the content pass the edge a little.
    position += offset;
    if (movementType == MovementType::Elastic) {
        for (int a = 0; a < 2; ++a)
            if (offset[a] != 0) position[a] -= RubberDelta(offset[a], viewBounds_.size()[a]);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!IsActiveAndEnabled() || !content.Get()) return;
    UpdateBounds();
    Vector2 delta = e.scrollDelta;
    delta.y *= -1;  // wheel up moves the content down
    // A view that scrolls one way also accepts the wheel's other axis when that is the stronger
    // one. In a horizontal view a wheel delta of (0, 1) becomes (-1, 0) after the flip above.
    if (vertical && !horizontal) {
        if (Mathf::Abs(delta.x) > Mathf::Abs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (Mathf::Abs(delta.y) > Mathf::Abs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    // Shifts the drag's origin by the same amount, or the next OnDrag would undo the wheel
    // movement.
    if (dragging_) contentStartPosition_ += delta * scrollSensitivity;
    Vector2 position = content->anchoredPosition() + delta * scrollSensitivity;
    // Only clamped movement is corrected here; an elastic view may overshoot and is pulled back by
    // LateUpdate.
    if (movementType == MovementType::Clamped) position += CalculateOffset(position - content->anchoredPosition());
    SetContentAnchoredPosition(position);
    UpdateBounds();
}

// Advances the content when it is not held, or samples its velocity when it is, and then reports a
// change. Uses unscaled time, so scrolling does not depend on the time scale.
void ScrollRect::LateUpdate() {
    RectTransform* c = content.Get();
    if (!c) return;
    UpdateBounds();
    const float dt = Time::UnscaledDeltaTime();
    Vector2 offset = CalculateOffset(Vector2::Zero());
    if (!dragging_ && (Differs(offset, Vector2::Zero()) || Differs(velocity_, Vector2::Zero())) && dt > 0) {
        Vector2 position = c->anchoredPosition();
        for (int a = 0; a < 2; ++a) {
            // The spring takes over an axis as long as it is past an edge, even with inertia off.
            // It starts from the current velocity, so momentum carries on into the overshoot
            // before the content returns.
            if (movementType == MovementType::Elastic && offset[a] != 0) {
                float speed = velocity_[a];
                float smooth = elasticity;
                // A zero or negative elasticity becomes a tiny smoothing time, in effect a snap to
                // the edge.
                if (smooth <= 0) smooth = 1e-4f;
                position[a] = Mathf::SmoothDamp(position[a], position[a] + offset[a], speed, smooth, Mathf::Infinity, dt);
                if (Mathf::Abs(speed) < 1) speed = 0;
                velocity_[a] = speed;
            } else if (inertia) {
                // Raising the rate to dt makes the decay independent of frame rate: at 0.135, a
                // speed of 1000 falls to 135 after one second, however many frames that took.
                velocity_[a] *= std::pow(decelerationRate, dt);
                if (Mathf::Abs(velocity_[a]) < 1) velocity_[a] = 0;
                position[a] += velocity_[a] * dt;
            } else {
                velocity_[a] = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            // The earlier offset belonged to the old position; the new one is corrected before it
            // is applied, so the content is not placed past the edge.
            offset = CalculateOffset(position - c->anchoredPosition());
            position += offset;
        }
        SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia && dt > 0) {
        // The previous position is refreshed whenever it differs, so this is the movement since
        // the last frame, and zero while the pointer rests. Blending by dt * 10 smooths out jitter
        // and lets the speed fade if the pointer stops before release.
        const Vector2 newVelocity = (c->anchoredPosition() - prevPosition_) / dt;
        velocity_ = Vector2::Lerp(velocity_, newVelocity, dt * 10);
    }
    const bool changed = !hasPrev_ || Differs(viewBounds_.min, prevViewBounds_.min) ||
                         Differs(viewBounds_.max, prevViewBounds_.max) ||
                         Differs(contentBounds_.min, prevContentBounds_.min) ||
                         Differs(contentBounds_.max, prevContentBounds_.max) ||
                         Differs(c->anchoredPosition(), prevPosition_);
    if (changed) {
        UpdateScrollbars(offset);
        onValueChanged.Invoke(normalizedPosition());
        // Taken after the listeners ran, so a position that a listener sets through this class
        // does not raise another event in the next frame.
        UpdatePrevData();
    }
}

void ScrollRect::UpdatePrevData() {
    if (RectTransform* c = content.Get()) prevPosition_ = c->anchoredPosition();
    prevViewBounds_ = viewBounds_;
    prevContentBounds_ = contentBounds_;
    hasPrev_ = true;
}

void ScrollRect::UpdateScrollbars(Vector2 offset) {
    const Vector2 cs = contentBounds_.size(), vs = viewBounds_.size();
    if (Scrollbar* h = hbar_.Get()) {
        // The handle covers the visible share of the content and shrinks by the overshoot: a view
        // of 100 over content of 400 gives 0.25, or 0.2 when pulled 20 past the edge.
        h->SetSize(cs.x > 0 ? Mathf::Clamp01((vs.x - Mathf::Abs(offset.x)) / cs.x) : 1);
        // Set without notifying, otherwise the bar's listener would move the content back in
        // answer to its own movement.
        h->SetValueWithoutNotify(horizontalNormalizedPosition());
    }
    if (Scrollbar* v = vbar_.Get()) {
        v->SetSize(cs.y > 0 ? Mathf::Clamp01((vs.y - Mathf::Abs(offset.y)) / cs.y) : 1);
        v->SetValueWithoutNotify(verticalNormalizedPosition());
    }
}

// Refreshes the cached bounds despite being const, so the result also holds after the content was
// moved by hand. With a view of 0..100 and content at -150..250, 300 units are hidden and the
// position is 150 / 300 = 0.5. Elastic overshoot gives values outside 0..1. When nothing is
// hidden, the answer is just 0 or 1.
float ScrollRect::horizontalNormalizedPosition() const {
    const_cast<ScrollRect*>(this)->UpdateBounds();
    const float hidden = contentBounds_.size().x - viewBounds_.size().x;
    if (hidden <= 0) return viewBounds_.min.x > contentBounds_.min.x ? 1.0f : 0.0f;
    return (viewBounds_.min.x - contentBounds_.min.x) / hidden;
}

float ScrollRect::verticalNormalizedPosition() const {
    const_cast<ScrollRect*>(this)->UpdateBounds();
    const float hidden = contentBounds_.size().y - viewBounds_.size().y;
    if (hidden <= 0) return viewBounds_.min.y > contentBounds_.min.y ? 1.0f : 0.0f;
    return (viewBounds_.min.y - contentBounds_.min.y) / hidden;
}

void ScrollRect::SetNormalizedPosition(Vector2 v) {
    SetNormalizedPositionAxis(v.x, 0);
    SetNormalizedPositionAxis(v.y, 1);
}

// The inverse of the position getters: with 300 hidden units and a view starting at 0, a value of
// 0.5 wants the content's low edge at -150. The value is not clamped, and the axis moves even when
// user scrolling on it is turned off.
void ScrollRect::SetNormalizedPositionAxis(float value, int axis) {
    RectTransform* c = content.Get();
    if (!c) return;
    UpdateBounds();
    const float hidden = contentBounds_.size()[axis] - viewBounds_.size()[axis];
    const float targetMin = viewBounds_.min[axis] - value * hidden;
    Vector2 pos = c->anchoredPosition();
    // Content bounds are in view units; the anchored position is in the
    // content parent's units (the same unless something in between scales).
    const float move = targetMin - contentBounds_.min[axis];
    // Tiny differences are ignored, so rounding noise neither moves the content nor cancels its
    // velocity.
    if (Mathf::Abs(move) > 0.01f) {
        pos[axis] += move;
        c->SetAnchoredPosition(pos);
        velocity_[axis] = 0;
        UpdateBounds();
    }
}

void ScrollRect::Fields(FieldIo& io) {
    int m = static_cast<int>(movementType);
    io("content", content);
    io("viewport", viewport);
    io("horizontal", horizontal);
    io("vertical", vertical);
    io("movementType", m);
    io("elasticity", elasticity);
    io("inertia", inertia);
    io("decelerationRate", decelerationRate);
    io("scrollSensitivity", scrollSensitivity);
    movementType = static_cast<MovementType>(m);
    if (io.Reading()) {
        // Read into temporaries so that the setters attach the listeners; reading straight into
        // the members would leave the bars unconnected. The setters also measure the bounds, which
        // is why content and viewport are read earlier.
        Handle<Scrollbar> h, v;
        io("horizontalScrollbar", h);
        io("verticalScrollbar", v);
        if (h.Get()) SetHorizontalScrollbar(h.Get());
        if (v.Get()) SetVerticalScrollbar(v.Get());
    } else {
        io("horizontalScrollbar", hbar_);
        io("verticalScrollbar", vbar_);
    }
}

}  // namespace engine
