/*
 * Builds tweens for UI properties from a getter, a setter, an end value and a duration, and hands
 * them to Tweens. Each function returns an empty TweenRef for a null target. The closures hold a
 * Handle instead of the raw pointer and check it at each use, so a tween that outlives its target
 * reads a fallback value and writes nothing. The target is also passed on as the last argument.
 */
#include "engine/ui/UiTweens.h"

#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
// Rounds each axis on its own when on: {2.4, 7.6} becomes {2, 8}.
Vector2 Snap(Vector2 v, bool on) { return on ? Vector2{Mathf::Round(v.x), Mathf::Round(v.y)} : v; }
}  // namespace

TweenRef UiTweens::AnchorPos(RectTransform* rect, Vector2 end, float duration, bool snapping) {
    if (!rect) return {};
    Handle<RectTransform> h = rect;
    return Tweens::To<Vector2>(
        [h] { return h.Get() ? h->anchoredPosition() : Vector2::Zero(); },
        [h, snapping](const Vector2& v) {
            // Snapping rounds only the value written to the rectangle; the tween's own value keeps
            // its fraction.
            if (auto* r = h.Get()) r->SetAnchoredPosition(Snap(v, snapping));
        },
        end, duration, rect);
}

TweenRef UiTweens::AnchorPosX(RectTransform* rect, float endX, float duration, bool snapping) {
    if (!rect) return {};
    Handle<RectTransform> h = rect;
    return Tweens::Float(
        [h] { return h.Get() ? h->anchoredPosition().x : 0.0f; },
        [h, snapping](const float& x) {
            // y is read again at each step, so a tween on the other axis can run at the same time
            // without being overwritten.
            if (auto* r = h.Get()) r->SetAnchoredPosition({snapping ? Mathf::Round(x) : x, r->anchoredPosition().y});
        },
        endX, duration, rect);
}

TweenRef UiTweens::AnchorPosY(RectTransform* rect, float endY, float duration, bool snapping) {
    if (!rect) return {};
    Handle<RectTransform> h = rect;
    return Tweens::Float(
        [h] { return h.Get() ? h->anchoredPosition().y : 0.0f; },
        [h, snapping](const float& y) {
            // Likewise keeps the current x.
            if (auto* r = h.Get()) r->SetAnchoredPosition({r->anchoredPosition().x, snapping ? Mathf::Round(y) : y});
        },
        endY, duration, rect);
}

TweenRef UiTweens::SizeDelta(RectTransform* rect, Vector2 end, float duration) {
    if (!rect) return {};
    Handle<RectTransform> h = rect;
    return Tweens::To<Vector2>([h] { return h.Get() ? h->sizeDelta() : Vector2::Zero(); },
                               [h](const Vector2& v) {
                                   if (auto* r = h.Get()) r->SetSizeDelta(v);
                               },
                               end, duration, rect);
}

TweenRef UiTweens::Fade(Graphic* graphic, float endAlpha, float duration) {
    if (!graphic) return {};
    Handle<Graphic> h = graphic;
    return Tweens::Float([h] { return h.Get() ? h->color.a : 0.0f; },
                         [h](const float& a) {
                             // Writes alpha alone and leaves red, green and blue to others.
                             if (auto* g = h.Get()) g->color.a = a;
                         },
                         endAlpha, duration, graphic);
}

// The type is written engine::Color because plain Color names this method inside the class.
TweenRef UiTweens::Color(Graphic* graphic, const engine::Color& end, float duration) {
    if (!graphic) return {};
    Handle<Graphic> h = graphic;
    return Tweens::To<engine::Color>([h] { return h.Get() ? h->color : engine::Color::white; },
                                     [h](const engine::Color& c) {
                                         // Replaces all four channels, so a Fade running on the
                                         // same graphic competes for alpha.
                                         if (auto* g = h.Get()) g->color = c;
                                     },
                                     end, duration, graphic);
}

// Changes the group's own alpha; the colours of the graphics are not touched.
TweenRef UiTweens::Fade(CanvasGroup* group, float endAlpha, float duration) {
    if (!group) return {};
    Handle<CanvasGroup> h = group;
    return Tweens::Float([h] { return h.Get() ? h->alpha : 0.0f; },
                         [h](const float& a) {
                             if (auto* g = h.Get()) g->alpha = a;
                         },
                         endAlpha, duration, group);
}

}  // namespace engine
