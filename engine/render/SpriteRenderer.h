#pragma once
// Draws a sprite tinted by `color`; its material defaults to "Sprites/Default".
#include <memory>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace engine {

enum class SpriteDrawMode { Simple = 0, Sliced = 1, Tiled = 2 };

class SpriteRenderer : public Renderer {
public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::white;
    bool flipX = false;
    bool flipY = false;
    SpriteDrawMode drawMode = SpriteDrawMode::Simple;
    // Used by the sliced and tiled modes.
    Vector2 size{1, 1};

    Bounds localBounds() const override;
    void Fields(FieldIo& io) override;

protected:
    std::shared_ptr<Material> DefaultMaterial() const override;
};

}  // namespace engine
