#pragma once
// Tweens of UI values, on the engine's tween layer (engine/tween): each is
// bound to the component it changes, so it dies with it.
//
//   engine::UiTweens::AnchorPos(panel, {0, -93}, 0.1f).SetEase(engine::Ease::Linear).OnComplete(done);
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/tween/Tween.h"

namespace engine {

class CanvasGroup;
class Graphic;
class RectTransform;

class UiTweens {
public:
    // Anchored position to `end`; with snapping, whole units on every step.
    static TweenRef AnchorPos(RectTransform* rect, Vector2 end, float duration, bool snapping = false);
    static TweenRef AnchorPosX(RectTransform* rect, float endX, float duration, bool snapping = false);
    static TweenRef AnchorPosY(RectTransform* rect, float endY, float duration, bool snapping = false);
    static TweenRef SizeDelta(RectTransform* rect, Vector2 end, float duration);
    static TweenRef Fade(Graphic* graphic, float endAlpha, float duration);
    static TweenRef Color(Graphic* graphic, const engine::Color& end, float duration);
    static TweenRef Fade(CanvasGroup* group, float endAlpha, float duration);
};

}  // namespace engine
