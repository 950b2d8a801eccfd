/*
 * Supplies what a sprite adds to the base renderer: local bounds, a default material and its saved
 * fields.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/core/FieldIo.h"
#include "engine/render/AssetRef.h"

namespace engine {

Bounds SpriteRenderer::localBounds() const {
    if (!sprite) return Bounds();
    if (drawMode != SpriteDrawMode::Simple) return Bounds(Vector3::Zero(), Vector3(size.x, size.y, 0));
    Bounds b = sprite->bounds();
    // Flipping mirrors the box about the pivot: the size stays and a centre at 0.25 moves to
    // -0.25.
    if (flipX) b.center.x = -b.center.x;
    if (flipY) b.center.y = -b.center.y;
    return b;
}

std::shared_ptr<Material> SpriteRenderer::DefaultMaterial() const {
    // One instance serves all sprite renderers; `material()` copies it before handing it out for
    // changes.
    static auto m = [] {
        auto mat = std::make_shared<Material>(Shader::Find("Sprites/Default"));
        mat->name = "Sprites-Default";
        mat->SetColor(Color::white);
        return mat;
    }();
    return m;
}

void SpriteRenderer::Fields(FieldIo& io) {
    Renderer::Fields(io);
    AssetField(io, "sprite", sprite);
    io("color", color);
    io("flipX", flipX);
    io("flipY", flipY);
    int mode = static_cast<int>(drawMode);
    io("drawMode", mode);
    drawMode = static_cast<SpriteDrawMode>(mode);
    io("size", size);
}

}  // namespace engine
