/*
 * Resolves the size an object asks for by comparing its enabled layout components, one property at
 * a time. Each property is settled on its own, so the minimum may come from one component and the
 * preferred size from another.
 */
#include "engine/ui/LayoutUtility.h"

#include <functional>

#include "engine/core/SceneObject.h"
#include "engine/ui/LayoutElement.h"

namespace engine {

namespace {
// A graphic at priority 0 preferring 120 loses to a LayoutElement at priority 1 with 80, giving
// 80; if the LayoutElement holds -1 it is skipped and 120 stands. Without an owner or a set value,
// the fallback is returned.
float Property(const RectTransform& rect, const std::function<float(const ILayoutElement&)>& get, float fallback) {
    SceneObject* o = rect.Owner();
    if (!o) return fallback;
    float value = fallback;
    int best = -2147483647;
    for (Component* c : o->GetComponents()) {
        auto* e = dynamic_cast<ILayoutElement*>(c);
        if (!e || !c->IsActiveAndEnabled()) continue;
        const float v = get(*e);
        if (v < 0) continue;
        const int p = e->layoutPriority();
        if (p > best) {
            best = p;
            value = v;
        } else if (p == best && v > value) {
            value = v;
        }
    }
    return value;
}
}  // namespace

float LayoutUtility::GetMinSize(const RectTransform& rect, int axis) {
    return axis == 0 ? Property(rect, [](const ILayoutElement& e) { return e.minWidth(); }, 0)
                     : Property(rect, [](const ILayoutElement& e) { return e.minHeight(); }, 0);
}

float LayoutUtility::GetPreferredSize(const RectTransform& rect, int axis) {
    const float pref = axis == 0 ? Property(rect, [](const ILayoutElement& e) { return e.preferredWidth(); }, 0)
                                 : Property(rect, [](const ILayoutElement& e) { return e.preferredHeight(); }, 0);
    // A minimum of 50 with a preferred size of 30 yields 50.
    return Mathf::Max(GetMinSize(rect, axis), pref);
}

float LayoutUtility::GetFlexibleSize(const RectTransform& rect, int axis) {
    return axis == 0 ? Property(rect, [](const ILayoutElement& e) { return e.flexibleWidth(); }, 0)
                     : Property(rect, [](const ILayoutElement& e) { return e.flexibleHeight(); }, 0);
}

}  // namespace engine
