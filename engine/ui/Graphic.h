#pragma once
// Base of everything on a canvas that shows: a colour and whether pointer
// hit tests may stop on it. Nothing is drawn; the values are kept for
// hit tests, tests and a later renderer.
#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"

namespace engine {

class Camera;
class Canvas;
class RectTransform;

class Graphic : public Component {
public:
    Color color = Color::white;
    // Off: pointers pass through to whatever lies below.
    bool raycastTarget = true;

    void SetAlpha(float a) { color.a = a; }
    RectTransform* rectTransform() const;
    Canvas* canvas() const;
    // color.a times the alpha of every enclosing CanvasGroup.
    float EffectiveAlpha() const;
    // Whether the screen point lies on this graphic (its rectangle, inside
    // every enclosing mask); `cam` is the canvas's event camera.
    virtual bool Raycast(Vector2 screen, Camera* cam) const;
    // Sizes the rectangle after the content (sprites, textures).
    virtual void SetNativeSize() {}
    // Changes colour or alpha; with a duration > 0 it runs as a tween.
    void CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale, bool useAlpha);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);

    void Awake() override;
    void Fields(FieldIo& io) override;
};

}  // namespace engine
