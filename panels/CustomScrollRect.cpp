/*
 * Fixes the direction of a drag once, in OnBeginDrag, and the other handlers follow that choice
 * through HandOverTarget. A drag across this view's axis is dispatched again on the enclosing
 * view's object, which applies the same test and may pass it further out. A view without a parent
 * handles everything itself.
 */
#include "panels/CustomScrollRect.h"

#include <cmath>

#include "engine/core/FieldIo.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/ExecuteEvents.h"

using engine::ExecuteEvents;

void CustomScrollRect::Awake() {
    engine::ScrollRect::Awake();
    if (!mParent.Get())
        if (engine::SceneObject* parent = Owner()->Parent()) mParent = parent->GetComponentInParent<CustomScrollRect>();
    // A view that scrolls both ways counts as horizontal.
    _mDirection = horizontal ? Direction::Horizontal : Direction::Vertical;
}

CustomScrollRect* CustomScrollRect::HandOverTarget() const {
    CustomScrollRect* parent = mParent.Get();
    return parent && _mBeginDragDirection != _mDirection ? parent : nullptr;
}

void CustomScrollRect::OnBeginDrag(engine::PointerEventData& e) {
    if (!mParent.Get()) {
        engine::ScrollRect::OnBeginDrag(e);
        return;
    }
    // A tie goes to vertical: a delta of (3, -3) is a vertical drag, (5, -3) a horizontal one.
    _mBeginDragDirection = std::fabs(e.delta.x) <= std::fabs(e.delta.y) ? Direction::Vertical : Direction::Horizontal;
    if (CustomScrollRect* parent = HandOverTarget())
        ExecuteEvents::Execute(parent->Owner(), e, ExecuteEvents::beginDragHandler);
    else
        engine::ScrollRect::OnBeginDrag(e);
}

void CustomScrollRect::OnDrag(engine::PointerEventData& e) {
    if (CustomScrollRect* parent = HandOverTarget())
        ExecuteEvents::Execute(parent->Owner(), e, ExecuteEvents::dragHandler);
    else
        engine::ScrollRect::OnDrag(e);
}

void CustomScrollRect::OnEndDrag(engine::PointerEventData& e) {
    if (CustomScrollRect* parent = HandOverTarget())
        ExecuteEvents::Execute(parent->Owner(), e, ExecuteEvents::endDragHandler);
    else
        engine::ScrollRect::OnEndDrag(e);
}

void CustomScrollRect::OnScroll(engine::PointerEventData& e) {
    // The wheel follows the direction stored by the last drag.
    if (CustomScrollRect* parent = HandOverTarget())
        ExecuteEvents::Execute(parent->Owner(), e, ExecuteEvents::scrollHandler);
    else
        engine::ScrollRect::OnScroll(e);
}

void CustomScrollRect::Fields(engine::FieldIo& io) {
    engine::ScrollRect::Fields(io);
    io("mParent", mParent);
}
