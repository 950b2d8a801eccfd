#pragma once
// Draws the UI canvases over the finished 3D frame: camera and world-space
// canvases first, then screen overlays on top, each group by sorting order.
// Images (simple, sliced, filled; tiled draws as simple), raw images and
// texts (through engine/text on the shared glyph atlas) are drawn in tree
// order with their canvas-group alpha; RectMask2D and Mask clip their
// subtrees with a scissor of their rectangle's screen bounds.
//
// Work kept between frames: each root canvas's tree is flattened once (its
// objects, graphics, masks and canvas groups) until objects or components
// are added, removed or moved anywhere; each graphic keeps its vertices,
// rebuilt only when what they are made of (text, sprite, colour, rectangle,
// group alpha, fill...) differs from last time. Graphics of one target and
// camera are drawn in as few calls as the picture allows: ones sharing a
// texture and clip go into one call, moved ahead of others only past those
// they do not overlap on screen, so what is drawn stays the same.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/gl/GlDevice.h"
#include "engine/math/Rect.h"
#include "engine/text/TextLayoutCache.h"

namespace engine {
class Camera;
class Canvas;
class CanvasGroup;
class Graphic;
class Mask;
class RectMask2D;
class RectTransform;
class SceneObject;
class Texture;
}  // namespace engine

namespace engine::text {
struct AtlasGlyph;
class Font;
class GlyphAtlas;
}  // namespace engine::text

namespace engine::gl {

struct UiStats {
    int graphics = 0;  // graphics drawn (a text once per atlas page it uses)
    int glyphs = 0;
    int clipped = 0;   // graphics skipped wholly outside their clip or the view
    int batches = 0;   // draw calls
    int rebuilt = 0;   // graphics whose vertices were made again this time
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
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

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
        PixelRect viewport;
        float pixelsPerUnit = 1;
    };
    // What a graphic's vertices were made from, compared word by word.
    struct Key {
        std::uint32_t words[40] = {};
        int size = 0;
        void Add(float v);
        void Add(int v);
        void Add(const void* p);
        bool operator==(const Key& other) const;
    };
    // Vertices of one texture (a text has one run per atlas page).
    struct Run {
        const Texture* texture = nullptr;  // null with page < 0: white
        int page = -1;                     // atlas page of glyphs
        int pageSize = 0;                  // the page's size when its uvs were taken
        std::uint32_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
        std::uint32_t firstGlyph = 0;      // into Mesh::glyphs (text runs)
        Rect bounds;                       // of its vertices
    };
    struct Mesh {
        bool built = false;
        Key key;
        std::string text;
        std::vector<Vertex> vertices;  // the graphic's local space
        std::vector<std::uint32_t> indices;
        std::vector<Run> runs;
        std::vector<const text::AtlasGlyph*> glyphs;  // one a quad of the text runs
        int glyphCount = 0;

        // Emptied for a rebuild.
        void Clear() {
            vertices.clear();
            indices.clear();
            runs.clear();
            glyphs.clear();
            text.clear();
            glyphCount = 0;
        }
    };
    enum class Kind : std::uint8_t { Image, RawImage, Text };
    struct GraphicEntry {
        Graphic* graphic = nullptr;
        Kind kind = Kind::Image;
        std::unique_ptr<Mesh> mesh;
    };
    struct Node {
        SceneObject* object = nullptr;
        RectTransform* rect = nullptr;
        const Mask* mask = nullptr;
        const RectMask2D* rectMask = nullptr;
        std::uint32_t end = 0;  // past its subtree
        std::uint32_t firstGraphic = 0, graphicCount = 0;
        std::uint32_t firstGroup = 0, groupEnd = 0;  // its canvas-group chain
    };
    // A root canvas's tree, flattened.
    struct CanvasTree {
        std::uint64_t builtAt = 0;  // SceneObject::StructureVersion()
        std::uint64_t usedAt = 0;   // frame
        SceneObject* root = nullptr;
        bool scaler = false;  // a CanvasScaler on the canvas's object
        // Objects with graphics or masks, in drawing order (inactive ones included).
        std::vector<Node> nodes;
        std::vector<GraphicEntry> graphics;
        // Per object from the node up: its groups, then a null; objects
        // without groups leave nothing.
        std::vector<const CanvasGroup*> groups;
    };
    struct Item {
        Mesh* mesh = nullptr;
        std::uint32_t run = 0;
        std::optional<PixelRect> clip;
        Matrix4x4 model;
        PixelRect bounds;  // on the target
        int depth = 0;
        int key = 0;  // texture and clip, by first use
        std::uint32_t order = 0;
    };

    bool BeginPass(GlDevice& device, Canvas& canvas, Pass& pass);
    void Collect(const Pass& pass, CanvasTree& tree);
    CanvasTree& TreeFor(Canvas& canvas);
    void Flatten(CanvasTree& tree, SceneObject* object, std::uint32_t firstGroup, std::uint32_t groupEnd,
                 std::unordered_map<const Graphic*, std::unique_ptr<Mesh>>& kept);
    void AddGraphic(const Pass& pass, const CanvasTree& tree, const Node& node, GraphicEntry& entry,
                    const std::optional<PixelRect>& clip);
    bool BuildText(const Pass& pass, GraphicEntry& entry, const RectTransform& rt, const Color& color);
    // An image's rebuilt vertices as its one run of `texture`, kept under `key`.
    void KeepOneRun(Mesh& m, const Texture* texture, const Key& key);
    void Flush();
    void Sweep();

    std::shared_ptr<const text::Font> font_;
    text::GlyphAtlas* atlas_;
    text::TextLayoutCache layouts_;
    UiStats stats_;

    std::unordered_map<const Canvas*, CanvasTree> trees_;
    std::uint64_t frame_ = 0;
    // The pass being gathered: graphics wait here until the target or camera changes.
    Pass pending_;
    bool havePending_ = false;
    std::vector<Item> items_;
    std::vector<std::uint32_t> sorted_;
    std::vector<Vertex> batchVertices_;
    std::vector<std::uint32_t> batchIndices_;
    std::vector<std::vector<std::uint32_t>> cells_;
    struct Root {
        Canvas* canvas;
        CanvasTree* tree;
    };
    std::vector<Root> roots_;
};

}  // namespace engine::gl
