/*
 * Declares a slider control whose public setters funnel into one private Set, so limiting,
 * redrawing and notifying happen in a single place.
 */
#pragma once
// A value between minValue and maxValue (whole numbers when wholeNumbers),
// dragged along its rectangle. onValueChanged runs only on a change.
#include "engine/core/Handle.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class RectTransform;

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    UIEvent<float> onValueChanged;
    // Both rectangles are optional; whichever is set has its anchors along the slider's axis
    // overwritten, so those should not be adjusted by hand.
    Handle<RectTransform> fillRect;
    Handle<RectTransform> handleRect;
    Direction direction = Direction::LeftToRight;

    float minValue() const { return min_; }
    void SetMinValue(float v);
    float maxValue() const { return max_; }
    void SetMaxValue(float v);
    bool wholeNumbers() const { return whole_; }
    void SetWholeNumbers(bool on);

    float value() const { return value_; }
    void SetValue(float v) { Set(v, true); }
    // For showing a value that came from elsewhere, without calling the listeners back.
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float normalizedValue() const;
    void SetNormalizedValue(float v);

    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    // A press already moves the value, so dragging should follow without waiting for a threshold
    // distance.
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }

    void Start() override;
    void Fields(FieldIo& io) override;

private:
    float Clamp(float v) const;
    void Set(float v, bool notify);
    void UpdateDrag(PointerEventData& e);
    void UpdateVisuals();

    // min_ may be greater than max_; code that limits the value has to order them first.
    float min_ = 0, max_ = 1, value_ = 0;
    bool whole_ = false;
};

}  // namespace engine
