/*
 * Builds sprites and works out their local bounds. Create checks everything before it makes the
 * object, so bounds() can divide by pixelsPerUnit_ without a check of its own. A sprite shares
 * ownership of its texture and takes over its name.
 */
#include "engine/render/Sprite.h"

#include <string>

#include "engine/app/Log.h"

namespace engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, const Rect& rect, const Vector2& pivot,
                                       float pixelsPerUnit, const Vector4& border) {
    if (!texture) {
        Log::Error("Sprite.Create: no texture");
        return nullptr;
    }
    // Written as a negation so that NaN is refused too.
    if (!(pixelsPerUnit > 0.0f)) {
        Log::Error("Sprite.Create: pixelsPerUnit must be positive");
        return nullptr;
    }
    if (rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 || rect.x + rect.width > texture->width() ||
        rect.y + rect.height > texture->height()) {
        Log::Error("Sprite.Create: rectangle (" + std::to_string(rect.x) + ", " + std::to_string(rect.y) + ", " +
                   std::to_string(rect.width) + ", " + std::to_string(rect.height) + ") leaves the " +
                   std::to_string(texture->width()) + "x" + std::to_string(texture->height()) + " texture");
        return nullptr;
    }
    // The constructor is private, so make_shared can't be used here.
    std::shared_ptr<Sprite> s(new Sprite());
    s->texture_ = std::move(texture);
    s->rect_ = rect;
    s->pivot_ = Vector2(pivot.x * rect.width, pivot.y * rect.height);
    s->pixelsPerUnit_ = pixelsPerUnit;
    s->border_ = border;
    s->name = s->texture_->name;
    return s;
}

// A 100x50 rectangle with its pivot at pixel (50, 0) and 100 pixels per unit gives size (1, 0.5)
// and centre (0, 0.25).
Bounds Sprite::bounds() const {
    const Vector3 size(rect_.width / pixelsPerUnit_, rect_.height / pixelsPerUnit_, 0.0f);
    const Vector3 centre((rect_.width * 0.5f - pivot_.x) / pixelsPerUnit_, (rect_.height * 0.5f - pivot_.y) / pixelsPerUnit_,
                         0.0f);
    return Bounds(centre, size);
}

}  // namespace engine
