#pragma once
// A sprite on a canvas: simple, sliced, tiled or filled (a fill amount
// from 0 to 1 along a method and origin). Its preferred size is the
// sprite's size in canvas units.
#include <memory>

#include "engine/math/Rect.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutElement.h"

namespace engine {

class Image : public Graphic, public ILayoutElement {
public:
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool fillCenter = true;
    bool preserveAspect = false;

    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> s) { sprite_ = std::move(s); }
    // Shown instead of sprite while set.
    const std::shared_ptr<Sprite>& overrideSprite() const { return override_ ? override_ : sprite_; }
    void SetOverrideSprite(std::shared_ptr<Sprite> s) { override_ = std::move(s); }

    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float v);

    // Sprite pixels per canvas unit (sprite's pixelsPerUnit over the canvas's reference).
    float pixelsPerUnit() const;
    // Sprite size in canvas units; the rectangle's anchors close up around it.
    void SetNativeSize() override;
    // The part of the rectangle the sprite covers (local space): all of it,
    // or with preserveAspect the largest box of the sprite's aspect, placed by the pivot.
    Rect DrawnRect() const;

    float preferredWidth() const override;
    float preferredHeight() const override;

    void Fields(FieldIo& io) override;

private:
    std::shared_ptr<Sprite> sprite_;
    std::shared_ptr<Sprite> override_;
    float fillAmount_ = 1.0f;
};

}  // namespace engine
