/*
 * Decides for each pointer event whether this list or the outer one handles it, from a flag that
 * OnValueChange derives from the content's y. An inner list raises the flag while y is above 0,
 * and its handlers then dispatch the event again on the outer list's object. A list marked
 * isParent watches for a pull past its top instead and reports it through downGlideAction.
 */
#include "panels/CustomDownGlideScrollRect.h"

#include <cmath>

#include "engine/core/FieldIo.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/RectTransform.h"

using engine::ExecuteEvents;

void CustomDownGlideScrollRect::Awake() {
    engine::ScrollRect::Awake();
    _listener = onValueChanged.AddListener([this](engine::Vector2 p) { OnValueChange(p); });
    // A parent that is already set is kept. The search starts at the owner's parent, so the list
    // cannot find itself.
    if (!mParent.Get())
        if (engine::SceneObject* parent = Owner()->Parent())
            mParent = parent->GetComponentInParent<CustomDownGlideScrollRect>();
}

void CustomDownGlideScrollRect::OnDestroy() {
    // The listener captures this, so it must not outlive the component.
    onValueChanged.RemoveListener(_listener);
    downGlideAction = nullptr;
}

void CustomDownGlideScrollRect::OnValueChange(engine::Vector2) {
    engine::RectTransform* c = content.Get();
    if (!c) return;
    const float y = c->LocalPosition().y;
    if (!isParent) {
        _isCallParent = y > 0;
        return;
    }
    if (y > 0) {
        _isCallParent = false;
        return;
    }
    // The list's height: the first size-fitted rectangle on the view or below.
    float listHeight = 0;
    if (auto* fitter = Owner()->GetComponentInChildren<engine::ContentSizeFitter>())
        if (auto* rt = dynamic_cast<engine::RectTransform*>(fitter->GetTransform())) listHeight = rt->sizeDelta().y;
    // With a height of 900, y = -200 fires and y = -400 does not; without a fitter the height
    // stays 0 and nothing fires. isHide is set before the callback, so a scroll change made inside
    // it cannot fire a second time.
    if (std::fabs(y) < listHeight / 3 && !isHide) {
        isHide = true;
        if (downGlideAction) downGlideAction(y);
    }
}

CustomDownGlideScrollRect* CustomDownGlideScrollRect::Outer(bool innerOnly) const {
    if (!vertical || !_isCallParent || (innerOnly && isParent)) return nullptr;
    return mParent.Get();
}

void CustomDownGlideScrollRect::OnBeginDrag(engine::PointerEventData& e) {
    if (CustomDownGlideScrollRect* outer = Outer(false))
        ExecuteEvents::Execute(outer->Owner(), e, ExecuteEvents::beginDragHandler);
    else
        engine::ScrollRect::OnBeginDrag(e);
}

void CustomDownGlideScrollRect::OnDrag(engine::PointerEventData& e) {
    // Asked again on each event, so a drag can pass to the outer list midway, once the content has
    // left its top.
    if (CustomDownGlideScrollRect* outer = Outer(true))
        ExecuteEvents::Execute(outer->Owner(), e, ExecuteEvents::dragHandler);
    else
        engine::ScrollRect::OnDrag(e);
}

void CustomDownGlideScrollRect::OnScroll(engine::PointerEventData& e) {
    if (CustomDownGlideScrollRect* outer = Outer(true))
        ExecuteEvents::Execute(outer->Owner(), e, ExecuteEvents::scrollHandler);
    else
        engine::ScrollRect::OnScroll(e);
}

void CustomDownGlideScrollRect::OnEndDrag(engine::PointerEventData& e) {
    if (CustomDownGlideScrollRect* outer = Outer(true)) {
        ExecuteEvents::Execute(outer->Owner(), e, ExecuteEvents::endDragHandler);
        // A drag this list began itself and handed on midway still ends here,
        // or the list would stay held (no spring, no inertia) until the next drag.
        if (isDragging()) engine::ScrollRect::OnEndDrag(e);
    } else {
        engine::ScrollRect::OnEndDrag(e);
    }
}

void CustomDownGlideScrollRect::Fields(engine::FieldIo& io) {
    engine::ScrollRect::Fields(io);
    io("mParent", mParent);
    io("isParent", isParent);
    io("isHide", isHide);
}
