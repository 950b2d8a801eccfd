#pragma once
// A scroll view that hands a drag running across its own direction to the
// enclosing CustomScrollRect, for the whole gesture.
#include "engine/core/Handle.h"
#include "engine/ui/ScrollRect.h"

class CustomScrollRect : public engine::ScrollRect {
public:
    enum class Direction { Horizontal = 0, Vertical = 1 };

    engine::Handle<CustomScrollRect> mParent;

    Direction direction() const { return _mDirection; }
    Direction beginDragDirection() const { return _mBeginDragDirection; }

    void Awake() override;
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    void OnScroll(engine::PointerEventData& e) override;
    void Fields(engine::FieldIo& io) override;

private:
    // The enclosing view when this gesture belongs to it.
    CustomScrollRect* HandOverTarget() const;

    Direction _mDirection = Direction::Horizontal;
    Direction _mBeginDragDirection = Direction::Horizontal;
};
