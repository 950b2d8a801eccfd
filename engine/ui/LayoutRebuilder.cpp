#include "engine/ui/LayoutRebuilder.h"

#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiHooks.h"

namespace engine {

namespace {

template <class F>
void Calculate(SceneObject* o, F&& f) {
    if (!o->ActiveInHierarchy() || !dynamic_cast<RectTransform*>(o->GetTransform())) return;
    for (int i = 0; i < o->ChildCount(); ++i) Calculate(o->Child(i), f);
    for (Component* c : o->GetComponents())
        if (auto* e = dynamic_cast<ILayoutElement*>(c); e && c->IsActiveAndEnabled()) f(*e);
}

template <class F>
void Control(SceneObject* o, F&& f) {
    if (!o->ActiveInHierarchy() || !dynamic_cast<RectTransform*>(o->GetTransform())) return;
    std::vector<ILayoutController*> self, groups;
    for (Component* c : o->GetComponents()) {
        auto* ctl = dynamic_cast<ILayoutController*>(c);
        if (!ctl || !c->IsActiveAndEnabled()) continue;
        (dynamic_cast<ILayoutSelfController*>(c) ? self : groups).push_back(ctl);
    }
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
    for (Canvas* c : FindObjectsOfType<Canvas>())
        if (c->Enabled() && c->isRootCanvas()) ForceRebuildLayoutImmediate(c->rectTransform());
}

}  // namespace engine
