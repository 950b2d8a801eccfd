/*
 * Hit-tests a graphic against its own rectangle and the masks above it, and changes its colour at
 * once or over time. Both fades go through CrossFadeColor, which writes the same color field that
 * EffectiveAlpha reads. The owner's RectTransform is looked up on each call, so without one
 * Raycast simply misses.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/FieldIo.h"
#include "engine/core/SceneObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

void Graphic::Awake() {
    if (Owner() && !rectTransform()) Owner()->AddComponent<RectTransform>();
}

RectTransform* Graphic::rectTransform() const {
    return Owner() ? detail::ComponentAs<RectTransform>(Owner()->GetTransform()) : nullptr;
}

Canvas* Graphic::canvas() const { return Owner() ? Owner()->GetComponentInParent<Canvas>() : nullptr; }

float Graphic::EffectiveAlpha() const { return color.a * CanvasGroup::GroupAlpha(Owner()); }

bool Graphic::Raycast(Vector2 screen, Camera* cam) const {
    RectTransform* rt = rectTransform();
    if (!rt || !RectTransformUtility::RectangleContainsScreenPoint(*rt, screen, cam)) return false;
    // The walk starts at the graphic's own object, so a mask beside it clips too. One miss in an
    // enabled mask is enough to reject the point.
    for (SceneObject* o = Owner(); o; o = o->Parent()) {
        bool clips = false;
        if (auto* m = o->GetComponent<RectMask2D>(); m && m->IsActiveAndEnabled()) clips = true;
        if (auto* m = o->GetComponent<Mask>(); m && m->IsActiveAndEnabled()) clips = true;
        if (!clips) continue;
        auto* mrt = detail::ComponentAs<RectTransform>(o->GetTransform());
        if (mrt && !RectTransformUtility::RectangleContainsScreenPoint(*mrt, screen, cam)) return false;
    }
    return true;
}

void Graphic::CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale, bool useAlpha) {
    Color end = target;
    if (!useAlpha) end.a = color.a;
    // An earlier fade must end first, or two tweens would write color in turn.
    Tweens::Kill(this);
    if (duration <= 0.0f) {
        color = end;
        return;
    }
    Tweens::To<Color>([this] { return color; }, [this](const Color& c) { color = c; }, end, duration, this)
        .SetEase(Ease::Linear)
        .SetUpdate(ignoreTimeScale ? TimeKind::Unscaled : TimeKind::Game);
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    // Red, green and blue are held at their present values, so calling this halfway through a
    // colour fade stops that colour where it is.
    Color end = color;
    end.a = alpha;
    CrossFadeColor(end, duration, ignoreTimeScale, true);
}

void Graphic::Fields(FieldIo& io) {
    io("color", color);
    io("raycastTarget", raycastTarget);
}

}  // namespace engine
