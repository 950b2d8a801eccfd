/*
 * Drives layout in four walks over a subtree: horizontal inputs, horizontal placing, vertical
 * inputs, vertical placing. Widths are settled before vertical inputs are computed, so a height
 * may depend on the final width. RebuildAll picks the subtrees by climbing from each active
 * controller to its topmost canvas.
 */
#include "engine/ui/LayoutRebuilder.h"

#include <algorithm>
#include <vector>

#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiHooks.h"

namespace engine {

namespace {

// Recurses before calling the object's own components, so a parent can total up sizes its children
// have just computed. An inactive object, or one without a RectTransform, cuts off everything
// below it.
template <class F>
void Calculate(SceneObject* o, F&& f) {
    if (!o->ActiveInHierarchy() || !detail::ComponentAs<RectTransform>(o->GetTransform())) return;
    for (int i = 0; i < o->ChildCount(); ++i) Calculate(o->Child(i), f);
    o->ForEachComponent([&](Component* c) {
        if (!c->IsActiveAndEnabled() || !c->Class().Is<ILayoutElement>(c)) return;
        f(*dynamic_cast<ILayoutElement*>(c));
    });
}

template <class F>
void Control(SceneObject* o, F&& f) {
    if (!o->ActiveInHierarchy() || !detail::ComponentAs<RectTransform>(o->GetTransform())) return;
    // Sorted into two lists first because components may be stored in either order; a fitter has
    // to fix the object's size before a group divides it among the children.
    std::vector<ILayoutController*> self, groups;
    o->ForEachComponent([&](Component* c) {
        if (!c->IsActiveAndEnabled() || !c->Class().Is<ILayoutController>(c)) return;
        auto* ctl = dynamic_cast<ILayoutController*>(c);
        (c->Class().Is<ILayoutSelfController>(c) ? self : groups).push_back(ctl);
    });
    for (auto* c : self) f(*c);
    for (auto* c : groups) f(*c);
    for (int i = 0; i < o->ChildCount(); ++i) Control(o->Child(i), f);
}

}  // namespace

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
    if (!root || !root->Owner()) return;
    SceneObject* o = root->Owner();
    Calculate(o, [](ILayoutElement& e) { e.CalculateLayoutInputHorizontal(); });
    Control(o, [](ILayoutController& c) { c.SetLayoutHorizontal(); });
    Calculate(o, [](ILayoutElement& e) { e.CalculateLayoutInputVertical(); });
    Control(o, [](ILayoutController& c) { c.SetLayoutVertical(); });
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform*) { ui::EnsureFrameHooks(); }

void LayoutRebuilder::RebuildAll() {
    // Only layout controllers (groups, fitters) change rectangles: a root
    // canvas without an active one under it has nothing to rebuild. Root
    // canvases are disjoint subtrees, so their order does not matter.
    Loop* loop = Loop::CurrentOrNull();
    if (!loop) return;
    Loop::Guard guard(*loop);
    std::vector<Canvas*> roots;
    for (Component* k : loop->Tracked<ILayoutController>()) {
        if (!k || !k->IsActiveAndEnabled()) continue;
        Canvas* top = nullptr;
        // The climb does not stop at the first canvas: the last one found is the root, so nested
        // canvases are rebuilt as part of it.
        for (SceneObject* o = k->Owner(); o; o = o->Parent())
            if (auto* c = o->GetComponent<Canvas>()) top = c;
        if (!top || !top->Enabled() || !top->Owner()->ActiveInHierarchy()) continue;
        // Several controllers under one canvas lead to a single rebuild.
        if (std::find(roots.begin(), roots.end(), top) == roots.end()) roots.push_back(top);
    }
    for (Canvas* c : roots)
        if (c->IsAlive()) ForceRebuildLayoutImmediate(c->rectTransform());
}

}  // namespace engine
