#pragma once
// A rectangle of a texture with a pivot, drawn at pixelsPerUnit pixels per
// world unit. Create refuses a rectangle that leaves the texture.
#include <memory>
#include <string>

#include "engine/math/Bounds.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"
#include "engine/render/Texture2D.h"

namespace engine {

class Sprite {
public:
    // `pivot` is relative to the rectangle (0..1); null (logged) when the
    // texture is missing, pixelsPerUnit is not positive or the rectangle
    // leaves the texture.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, const Rect& rect,
                                          const Vector2& pivot, float pixelsPerUnit = 100.0f,
                                          const Vector4& border = Vector4::Zero());

    std::string name;

    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    const Rect& rect() const { return rect_; }
    const Rect& textureRect() const { return rect_; }
    // In pixels from the rectangle's bottom-left corner.
    Vector2 pivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // Left, bottom, right, top in pixels (sliced drawing).
    const Vector4& border() const { return border_; }
    // Local bounds in world units around the pivot.
    Bounds bounds() const;

private:
    Sprite() = default;
    std::shared_ptr<Texture2D> texture_;
    Rect rect_;
    Vector2 pivot_;
    float pixelsPerUnit_ = 100.0f;
    Vector4 border_;
};

}  // namespace engine
