#pragma once
// A handle of `size` (0..1 of the track) at `value` (0..1) along its
// track, dragged by the pointer. Scroll views drive one and follow it.
#include "engine/core/Handle.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class RectTransform;

class Scrollbar : public Selectable, public IBeginDragHandler, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    UIEvent<float> onValueChanged;
    Handle<RectTransform> handleRect;
    Direction direction = Direction::LeftToRight;

    float value() const { return value_; }
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float size() const { return size_; }
    void SetSize(float s);
    // 0: continuous; otherwise the value snaps to that many positions.
    int numberOfSteps() const { return steps_; }
    void SetNumberOfSteps(int n);
    int axis() const { return direction == Direction::BottomToTop || direction == Direction::TopToBottom ? 1 : 0; }

    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
    void OnPointerDown(PointerEventData& e) override;

    void Start() override;
    void Fields(FieldIo& io) override;

private:
    void Set(float v, bool notify);
    void UpdateDrag(Vector2 screen);
    void UpdateVisuals();
    RectTransform* Track() const;

    float value_ = 0, size_ = 0.2f;
    int steps_ = 0;
    Vector2 offset_;
};

}  // namespace engine
