#pragma once
// Sizes its own rectangle to its min or preferred size (per axis) as its
// layout elements report it (a text, or a layout group's totals).
#include "engine/core/Component.h"
#include "engine/ui/LayoutElement.h"

namespace engine {

class RectTransform;

class ContentSizeFitter : public Component, public ILayoutSelfController {
public:
    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void SetLayoutHorizontal() override { Fit(0); }
    void SetLayoutVertical() override { Fit(1); }

    void Awake() override;
    void Fields(FieldIo& io) override;

private:
    void Fit(int axis);
};

}  // namespace engine
