/*
 * Works out an image's sizes and the area its sprite covers. Sizing and fitting both start from
 * overrideSprite(), so setting an override changes the preferred size, native size and drawn area
 * together. Native and preferred sizes also share pixelsPerUnit(), which keeps them equal.
 */
#include "engine/ui/Image.h"

#include "engine/core/FieldIo.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Image::SetFillAmount(float v) { fillAmount_ = Mathf::Clamp01(v); }

float Image::pixelsPerUnit() const {
    const auto& s = overrideSprite();
    // A sprite of 200 pixels per unit on a canvas with reference 100 gives 2, so 64 pixels become
    // 32 canvas units. A missing sprite or canvas counts as 100.
    const float spritePpu = s ? s->pixelsPerUnit() : 100.0f;
    Canvas* c = canvas();
    const float ref = c ? c->rootCanvas()->referencePixelsPerUnit : 100.0f;
    return ref > 0 ? spritePpu / ref : 1.0f;
}

void Image::SetNativeSize() {
    const auto& s = overrideSprite();
    RectTransform* rt = rectTransform();
    if (!s || !rt) return;
    const float ppu = pixelsPerUnit();
    // With the anchors on one point, sizeDelta is the full size.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({s->rect().width / ppu, s->rect().height / ppu});
}

Rect Image::DrawnRect() const {
    RectTransform* rt = rectTransform();
    Rect r = rt ? rt->rect() : Rect::Zero();
    const auto& s = overrideSprite();
    if (!preserveAspect || !s || s->rect().height <= 0 || r.height == 0 || !rt) return r;
    const float spriteRatio = s->rect().width / s->rect().height;
    const float rectRatio = r.width / r.height;
    const Vector2 pivot = rt->pivot();
    // A sprite wider in shape than the rectangle keeps the width and loses height. Ratio 2 in a
    // 100 by 100 box gives height 50, and a pivot of 0.5 moves y by 25.
    if (spriteRatio > rectRatio) {
        const float h = r.width / spriteRatio;
        r.y += (r.height - h) * pivot.y;
        r.height = h;
    } else {
        const float w = r.height * spriteRatio;
        r.x += (r.width - w) * pivot.x;
        r.width = w;
    }
    return r;
}

float Image::preferredWidth() const {
    const auto& s = overrideSprite();
    return s ? s->rect().width / pixelsPerUnit() : 0.0f;
}

float Image::preferredHeight() const {
    const auto& s = overrideSprite();
    return s ? s->rect().height / pixelsPerUnit() : 0.0f;
}

void Image::Fields(FieldIo& io) {
    Graphic::Fields(io);
    int t = static_cast<int>(type), m = static_cast<int>(fillMethod);
    io("type", t);
    io("fillMethod", m);
    io("fillOrigin", fillOrigin);
    io("fillClockwise", fillClockwise);
    io("fillCenter", fillCenter);
    io("preserveAspect", preserveAspect);
    io("fillAmount", fillAmount_);
    type = static_cast<Type>(t);
    fillMethod = static_cast<FillMethod>(m);
    // io writes the member directly, bypassing SetFillAmount, so the range is enforced again here.
    fillAmount_ = Mathf::Clamp01(fillAmount_);
    // Sprites are assets, not fields: a copy shares the original's.
}

}  // namespace engine
