#pragma once
// Nested vertical lists: while the inner list is scrolled away from its top
// its vertical drags go to the outer list; the outer list reports once in
// its life that it was pulled down.
#include <functional>

#include "engine/core/Handle.h"
#include "engine/ui/ScrollRect.h"

class CustomDownGlideScrollRect : public engine::ScrollRect {
public:
    engine::Handle<CustomDownGlideScrollRect> mParent;
    // Receives the content's y when the outer list fires.
    std::function<void(float)> downGlideAction;
    bool isParent = false;
    bool isHide = false;

    bool IsCallParent() const { return _isCallParent; }

    void Awake() override;
    void OnDestroy() override;
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    void OnScroll(engine::PointerEventData& e) override;
    void Fields(engine::FieldIo& io) override;

private:
    void OnValueChange(engine::Vector2 position);
    // The outer list when events go to it.
    CustomDownGlideScrollRect* Outer(bool innerOnly) const;

    bool _isCallParent = false;
    int _listener = 0;
};
