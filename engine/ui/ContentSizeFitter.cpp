/*
 * Resizes its own rectangle, one axis at a time, to the size LayoutUtility reports for it. The
 * horizontal and vertical layout setters each call Fit with their axis (0 or 1), and Awake adds
 * the RectTransform that Fit needs.
 */
#include "engine/ui/ContentSizeFitter.h"

#include "engine/core/FieldIo.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/LayoutUtility.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiHooks.h"

namespace engine {

void ContentSizeFitter::Awake() {
    if (Owner() && !dynamic_cast<RectTransform*>(Owner()->GetTransform())) Owner()->AddComponent<RectTransform>();
    ui::EnsureFrameHooks();
}

void ContentSizeFitter::Fit(int axis) {
    const FitMode mode = axis == 0 ? horizontalFit : verticalFit;
    auto* rt = Owner() ? dynamic_cast<RectTransform*>(Owner()->GetTransform()) : nullptr;
    if (!rt || mode == FitMode::Unconstrained) return;
    // Unconstrained has already returned, so what is not MinSize here is treated as PreferredSize.
    const float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(*rt, axis)
                                                : LayoutUtility::GetPreferredSize(*rt, axis);
    rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
}

void ContentSizeFitter::Fields(FieldIo& io) {
    int h = static_cast<int>(horizontalFit), v = static_cast<int>(verticalFit);
    io("horizontalFit", h);
    io("verticalFit", v);
    // Copied back so that values changed by io reach the members.
    horizontalFit = static_cast<FitMode>(h);
    verticalFit = static_cast<FitMode>(v);
}

}  // namespace engine
