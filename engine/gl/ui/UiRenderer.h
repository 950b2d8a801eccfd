#pragma once
// Draws the UI canvases over the finished 3D frame: camera and world-space
// canvases first, then screen overlays on top, each group by sorting order.
// Images (simple, sliced, filled; tiled draws as simple), raw images and
// texts (through engine/text on the shared glyph atlas) are drawn in tree
// order with their canvas-group alpha; RectMask2D and Mask clip their
// subtrees with a scissor of their rectangle's screen bounds.
#include <memory>
#include <optional>
#include <vector>

#include "engine/gl/GlDevice.h"
#include "engine/text/TextLayoutCache.h"

namespace engine {
class Camera;
class Canvas;
class SceneObject;
}  // namespace engine

namespace engine::text {
class Font;
class GlyphAtlas;
}  // namespace engine::text

namespace engine::gl {

struct UiStats {
    int graphics = 0;  // graphics drawn
    int glyphs = 0;
    int clipped = 0;   // graphics skipped wholly outside their clip
};

class SceneRenderer;

class UiRenderer {
public:
    // Draws the canvases as `renderer`'s overlay (after every camera) and its
    // text meshes with DrawTextMesh; the returned renderer stays owned by the
    // overlay. Returns the overlay id.
    static int Install(SceneRenderer& renderer, int order = 0);

    // Null font: the default one (texts are skipped when it is missing).
    explicit UiRenderer(std::shared_ptr<const text::Font> font = nullptr, text::GlyphAtlas* atlas = nullptr);

    // Every enabled root canvas of the loaded scenes, onto the device's
    // current target (the screen: Screen::width() x Screen::height()).
    void Draw(GlDevice& device);
    // One root canvas only.
    void DrawCanvas(GlDevice& device, Canvas& canvas);

    const UiStats& stats() const { return stats_; }

private:
    struct Pass {
        GlDevice* device = nullptr;
        Matrix4x4 viewProjection;
        Camera* camera = nullptr;  // null: overlay (world units are pixels)
        float pixelsPerUnit = 1;
    };
    void Visit(Pass& pass, SceneObject* object, std::optional<PixelRect> clip);
    void DrawGraphics(Pass& pass, SceneObject* object, const std::optional<PixelRect>& clip);
    void Submit(Pass& pass, SceneObject* object, const std::vector<Vertex>& vertices,
                const std::vector<std::uint32_t>& indices, unsigned texture, const std::optional<PixelRect>& clip);

    std::shared_ptr<const text::Font> font_;
    text::GlyphAtlas* atlas_;
    text::TextLayoutCache layouts_;
    UiStats stats_;
};

}  // namespace engine::gl
