/*
 * Collects the children a layout group may place and supplies the arithmetic for aligning and
 * positioning them. The horizontal input pass refreshes the child list, so it has to run before
 * anything that reads rectChildren_. Totals stored per axis through SetLayoutInputForAxis come
 * back out as the group's own layout sizes.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/core/FieldIo.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiHooks.h"

namespace engine {

void LayoutGroup::Awake() {
    if (Owner() && !rectTransform()) Owner()->AddComponent<RectTransform>();
    ui::EnsureFrameHooks();
}

RectTransform* LayoutGroup::rectTransform() const {
    return Owner() ? dynamic_cast<RectTransform*>(Owner()->GetTransform()) : nullptr;
}

// The list holds plain pointers and is only as fresh as the last gather. One enabled component
// that asks to be ignored is enough to drop a child.
void LayoutGroup::GatherChildren() {
    rectChildren_.clear();
    SceneObject* o = Owner();
    if (!o) return;
    for (int i = 0; i < o->ChildCount(); ++i) {
        SceneObject* c = o->Child(i);
        if (!c->ActiveInHierarchy()) continue;
        auto* rt = dynamic_cast<RectTransform*>(c->GetTransform());
        if (!rt) continue;
        bool ignore = false;
        for (Component* comp : c->GetComponents())
            if (auto* ig = dynamic_cast<ILayoutIgnorer*>(comp); ig && comp->IsActiveAndEnabled() && ig->ignoreLayout())
                ignore = true;
        if (!ignore) rectChildren_.push_back(rt);
    }
}

void LayoutGroup::CalculateLayoutInputHorizontal() { GatherChildren(); }

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
    totalMin_[axis] = totalMin;
    totalPreferred_[axis] = totalPreferred;
    totalFlexible_[axis] = totalFlexible;
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
    // Reads the anchor as row * 3 + column: value 5 gives column 2, so 1.0 across, and row 1, so
    // 0.5 down.
    const int a = static_cast<int>(childAlignment);
    return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    const float required =
        requiredSpaceWithoutPadding + static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    RectTransform* rt = rectTransform();
    const float available = rt ? rt->rect().size()[axis] : 0.0f;
    // With 200 available, paddings of 10 and content of 100, the surplus is 80; centred, the
    // content starts at 10 + 40 = 50. Content that is too large makes the surplus negative, which
    // shifts the start before the padding unless the alignment is 0.
    const float surplus = available - required;
    return static_cast<float>(axis == 0 ? padding.left : padding.top) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos) {
    if (!child) return;
    SetChildAlongAxis(child, axis, pos, child->sizeDelta()[axis]);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) {
    if (!child) return;
    child->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

void LayoutGroup::Fields(FieldIo& io) {
    // Padding travels as one vector in the order left, right, top, bottom; fractions are cut off
    // on the way back.
    Vector4 p{static_cast<float>(padding.left), static_cast<float>(padding.right), static_cast<float>(padding.top),
              static_cast<float>(padding.bottom)};
    io("padding", p);
    padding = RectOffset(static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(p.z), static_cast<int>(p.w));
    int a = static_cast<int>(childAlignment);
    io("childAlignment", a);
    childAlignment = static_cast<TextAnchor>(a);
}

}  // namespace engine
