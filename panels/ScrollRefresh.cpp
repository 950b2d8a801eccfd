/*
 * Watches the scroll position during a drag and keeps two flags: whether a refresh is armed and at
 * which end. Each change re-evaluates both ends, so pulling back before the release disarms it.
 * OnEndDrag hides the hint, fires the callback if armed and clears the flags.
 */
#include "panels/ScrollRefresh.h"

#include <cmath>

#include "engine/core/FieldIo.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/RectTransform.h"

void ScrollRefresh::Awake() {
    engine::ScrollRect::Awake();
    _listener = onValueChanged.AddListener([this](engine::Vector2 p) { OnValueChange(p); });
    // Measured once, here; a later resize of the view does not change the threshold.
    if (engine::RectTransform* own = rectTransform()) _scrollScreenHeight = own->rect().height;
}

void ScrollRefresh::OnDestroy() {
    // The listener captures `this`, so it must not outlive the component.
    onValueChanged.RemoveListener(_listener);
    showLoading = nullptr;
    doRefresh = nullptr;
}

void ScrollRefresh::OnBeginDrag(engine::PointerEventData& e) {
    engine::ScrollRect::OnBeginDrag(e);
    _isDrag = true;
}

void ScrollRefresh::OnValueChange(engine::Vector2) {
    // Inertia after the release neither arms nor disarms.
    if (!_isDrag) return;
    engine::RectTransform* c = content.Get();
    if (!c) return;
    const float y = c->LocalPosition().y;
    float listHeight = 0;
    if (auto* fitter = Owner()->GetComponentInChildren<engine::ContentSizeFitter>())
        if (auto* rt = dynamic_cast<engine::RectTransform*>(fitter->GetTransform())) listHeight = rt->sizeDelta().y;
    // For a view 600 high, a list of 1000 and `_f` of 100, the list's end is reached at y = 400
    // and this arms above y = 500.
    if (_scrollScreenHeight + (y - listHeight) > _f) {
        _isRef = true;
        _isTop = false;
        ShowLoading(true);
    } else if (y < 0 && std::fabs(y) > _f) {
        _isRef = true;
        _isTop = true;
        ShowLoading(true);
    } else {
        _isRef = false;
        ShowLoading(false);
    }
}

void ScrollRefresh::OnEndDrag(engine::PointerEventData& e) {
    engine::ScrollRect::OnEndDrag(e);
    ShowLoading(false);
    // The armed flag is cleared after the callback, so IsRef() still reads true inside it.
    if (_isRef && doRefresh) doRefresh(_isTop);
    _isRef = false;
    _isDrag = false;
}

void ScrollRefresh::Fields(engine::FieldIo& io) {
    engine::ScrollRect::Fields(io);
    io("_f", _f);
}
