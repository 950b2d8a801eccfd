/*
 * Turns canvases into few textured draws. Draw fetches a flattened tree per root canvas, sorts the
 * canvases and runs BeginPass and Collect on them; Collect walks a tree with a stack of clip
 * rectangles, and AddGraphic rebuilds meshes whose key changed and queues items. Flush places the
 * queued items on the target, sorts them into levels and draws. Trees and meshes last between
 * frames. Consecutive canvases with equal viewport and camera share the queue, so Flush must run
 * before the pending pass is replaced or a queued mesh is freed.
 */
#include "engine/gl/ui/UiRenderer.h"

#include "engine/gl/SceneRenderer.h"
#include "engine/gl/ui/TextMeshDrawer.h"

#include <algorithm>
#include <cmath>
#include <bit>
#include <cstring>
#include <iterator>

#include "engine/app/Screen.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/text/Font.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextLayout.h"
#include "engine/text/TextMeshLayout.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine::gl {

namespace {

using Verts = std::vector<Vertex>;
using Indices = std::vector<std::uint32_t>;

// Corners go bottom-left, top-left, top-right, bottom-right, as triangles 0-1-2 and 0-2-3. Flush
// rewrites glyph uvs by this corner order and by four vertices a quad, so both must change
// together.
void Quad(Verts& v, Indices& idx, const Rect& r, const Rect& uv, const Color& c) {
    const auto base = static_cast<std::uint32_t>(v.size());
    v.push_back({{r.xMin(), r.yMin(), 0}, {0, 0, -1}, {uv.xMin(), uv.yMin()}, c});
    v.push_back({{r.xMin(), r.yMax(), 0}, {0, 0, -1}, {uv.xMin(), uv.yMax()}, c});
    v.push_back({{r.xMax(), r.yMax(), 0}, {0, 0, -1}, {uv.xMax(), uv.yMax()}, c});
    v.push_back({{r.xMax(), r.yMin(), 0}, {0, 0, -1}, {uv.xMax(), uv.yMin()}, c});
    // Indices count from the vertices already in the list, so several quads can share one mesh.
    for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(base + k);
}

// A sprite's pixel rectangle as a fraction of its texture: x 32 and width 32 in a texture 128 wide
// give 0.25 and 0.25. Without a sprite or a texture of positive size it is the full 0 to 1 square,
// which also avoids dividing by zero.
Rect SpriteUv(const Sprite* s) {
    if (!s || !s->texture() || s->texture()->width() <= 0 || s->texture()->height() <= 0) return {0, 0, 1, 1};
    const float w = static_cast<float>(s->texture()->width()), h = static_cast<float>(s->texture()->height());
    const Rect& r = s->textureRect();
    return {r.x / w, r.y / h, r.width / w, r.height / h};
}

// Nine patches: borders in canvas units, shrunk together when the rect is smaller.
void Sliced(Verts& v, Indices& idx, const Rect& r, const Rect& uv, const Sprite& s, float ppu, bool center,
            const Color& c) {
    const Vector4 b = s.border();  // left, bottom, right, top in pixels
    float l = b.x / ppu, bo = b.y / ppu, ri = b.z / ppu, t = b.w / ppu;
    // Borders of 30 and 10 in a rect 20 wide get k = 0.5 and become 15 and 5, so they meet instead
    // of crossing. The uvs below still use the full border, so the corners are squeezed, not cut.
    if (l + ri > r.width && l + ri > 0) {
        const float k = r.width / (l + ri);
        l *= k;
        ri *= k;
    }
    if (bo + t > r.height && bo + t > 0) {
        const float k = r.height / (bo + t);
        bo *= k;
        t *= k;
    }
    const float sw = s.textureRect().width, sh = s.textureRect().height;
    const float xs[4] = {r.xMin(), r.xMin() + l, r.xMax() - ri, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + bo, r.yMax() - t, r.yMax()};
    // The uv cuts come from sprite pixels, not from the drawn size: a 16 pixel border on a sprite
    // 64 wide takes a quarter of the uv width whatever the rect measures.
    const float us[4] = {uv.xMin(), uv.xMin() + uv.width * (sw > 0 ? b.x / sw : 0),
                         uv.xMax() - uv.width * (sw > 0 ? b.z / sw : 0), uv.xMax()};
    const float vs[4] = {uv.yMin(), uv.yMin() + uv.height * (sh > 0 ? b.y / sh : 0),
                         uv.yMax() - uv.height * (sh > 0 ? b.w / sh : 0), uv.yMax()};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            if (x == 1 && y == 1 && !center) continue;
            // Borders of zero, or borders shrunk until they meet, leave columns or rows without
            // area; they add no vertices.
            if (xs[x + 1] <= xs[x] || ys[y + 1] <= ys[y]) continue;
            Quad(v, idx, Rect::MinMaxRect(xs[x], ys[y], xs[x + 1], ys[y + 1]),
                 Rect::MinMaxRect(us[x], vs[y], us[x + 1], vs[y + 1]), c);
        }
}

// The point where a ray from `o` at `deg` (0 = +x, counter-clockwise) leaves r.
Vector2 OnEdge(const Rect& r, Vector2 o, float deg) {
    // The smallest distance to a side the ray is heading for is where it leaves the rect. From the
    // centre of a 200 by 100 rect at 0 degrees, the right side is 100 away.
    const float a = deg * Mathf::Deg2Rad;
    const float dx = std::cos(a), dy = std::sin(a);
    float t = 1e30f;
    // The small threshold matters when the origin lies on an edge. At 180 degrees from the bottom
    // edge the sine is a tiny rounding error instead of 0; taken as a real direction, it could
    // give distance 0 to that edge and collapse the point onto the origin.
    if (dx > 1e-6f) t = std::min(t, (r.xMax() - o.x) / dx);
    if (dx < -1e-6f) t = std::min(t, (r.xMin() - o.x) / dx);
    if (dy > 1e-6f) t = std::min(t, (r.yMax() - o.y) / dy);
    if (dy < -1e-6f) t = std::min(t, (r.yMin() - o.y) / dy);
    // With no side ahead, or with the origin beyond one, the point falls back to the origin.
    if (t > 1e29f || t < 0) t = 0;
    return {o.x + dx * t, o.y + dy * t};
}

// Adds the visible part of a partly filled image: one quad for a straight fill, a triangle fan for
// a radial one. An amount of zero or less adds no vertices, and AddGraphic then queues nothing.
void Filled(Verts& v, Indices& idx, const Image& img, const Rect& r, const Rect& uv, const Color& c) {
    const float amount = img.fillAmount();
    if (amount <= 0) return;
    // Maps a point of the rect to the same relative place in the uv rectangle, so a fill reveals
    // the picture without stretching it. A side of length zero maps to the start of the uvs.
    auto uvAt = [&](Vector2 p) {
        const float fx = r.width != 0 ? (p.x - r.x) / r.width : 0, fy = r.height != 0 ? (p.y - r.y) / r.height : 0;
        return Vector2{uv.x + uv.width * fx, uv.y + uv.height * fy};
    };
    using M = Image::FillMethod;
    if (img.fillMethod == M::Horizontal || img.fillMethod == M::Vertical) {
        Rect part = r, pu = uv;
        if (img.fillMethod == M::Horizontal) {
            const float w = r.width * amount;
            // Origin 1 anchors the fill at the right, other values at the left. A width of 200
            // with amount 0.25 leaves 50 units, and the uvs are then taken from the reduced rect.
            if (img.fillOrigin == 1) part.SetXMin(r.xMax() - w);
            else part.width = w;
        } else {
            const float h = r.height * amount;
            if (img.fillOrigin == 1) part.SetYMin(r.yMax() - h);
            else part.height = h;
        }
        const Vector2 a = uvAt(part.min()), b = uvAt(part.max());
        pu = Rect::MinMaxRect(a.x, a.y, b.x, b.y);
        Quad(v, idx, part, pu, c);
        return;
    }
    // Radial fills: a fan from the centre (360), an edge's middle (180) or a
    // corner (90). Angles count counter-clockwise from +x; clockwise runs down.
    const int origin = img.fillOrigin & 3;
    Vector2 o = r.center();
    float start = 0, sweep = 360;
    const float dir = img.fillClockwise ? -1.0f : 1.0f;
    if (img.fillMethod == M::Radial360) {
        const float starts[4] = {270, 0, 90, 180};  // bottom, right, top, left
        start = starts[origin];
    } else {
        // The fill covers the half-plane or quadrant [low, low + sweep] inside the rect.
        float low = 0;
        if (img.fillMethod == M::Radial180) {
            const Vector2 mids[4] = {{r.center().x, r.yMin()}, {r.xMin(), r.center().y}, {r.center().x, r.yMax()},
                                     {r.xMax(), r.center().y}};  // bottom, left, top, right
            // The angle where the half-plane begins, going counter-clockwise. For the left edge it
            // is 270, and adding 180 gives 450, which is 90: the half to the right of the edge's
            // middle.
            const float lows[4] = {0, 270, 180, 90};
            o = mids[origin];
            low = lows[origin];
            sweep = 180;
        } else {
            const Vector2 corners[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()},
                                        {r.xMax(), r.yMin()}};  // bottom-left, top-left, top-right, bottom-right
            // From the top-left corner the inside of the rect spans 270 to 360 degrees, so its
            // entry is 270.
            const float lows[4] = {0, 270, 180, 90};
            o = corners[origin];
            low = lows[origin];
            sweep = 90;
        }
        // A clockwise fill starts at the far end and runs down towards low, so both directions
        // cover the same area when full.
        start = img.fillClockwise ? low + sweep : low;
    }
    // Steps of at most 6 degrees, and at least two of them. A quarter sweep at amount 0.5 is 45
    // degrees; 45 / 6 = 7.5 rounds up to 8 steps of 5.625 degrees.
    const int steps = std::max(2, static_cast<int>(std::ceil(sweep * amount / 6.0f)));
    const auto base = static_cast<std::uint32_t>(v.size());
    // The fan's shared point comes first, so rim point k has index base + k + 1.
    v.push_back({{o.x, o.y, 0}, {0, 0, -1}, uvAt(o), c});
    for (int k = 0; k <= steps; ++k) {
        const float deg = start + dir * sweep * amount * static_cast<float>(k) / static_cast<float>(steps);
        const Vector2 p = OnEdge(r, o, deg);
        v.push_back({{p.x, p.y, 0}, {0, 0, -1}, uvAt(p), c});
        // The first rim point has no predecessor; from the second on, a triangle joins the origin,
        // the previous rim point and this one.
        if (k > 0) {
            idx.push_back(base);
            idx.push_back(base + static_cast<std::uint32_t>(k));
            idx.push_back(base + static_cast<std::uint32_t>(k) + 1);
        }
    }
}

// No first rectangle means unlimited, so the result is b. Rectangles that do not meet give a width
// or height of 0, not an empty optional, so callers may dereference the result and must test its
// size.
std::optional<PixelRect> Intersect(const std::optional<PixelRect>& a, const PixelRect& b) {
    if (!a) return b;
    const int x0 = std::max(a->x, b.x), y0 = std::max(a->y, b.y);
    const int x1 = std::min(a->x + a->width, b.x + b.width), y1 = std::min(a->y + a->height, b.y + b.height);
    return PixelRect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Rounds the edges, not the size, so rects that share an edge also share the pixel boundary. Edges
// at 10.4 and 20.6 become 10 and 21, a width of 11.
PixelRect ToPixels(const Rect& r) {
    const int x0 = static_cast<int>(std::floor(r.xMin() + 0.5f)), y0 = static_cast<int>(std::floor(r.yMin() + 0.5f));
    const int x1 = static_cast<int>(std::floor(r.xMax() + 0.5f)), y1 = static_cast<int>(std::floor(r.yMax() + 0.5f));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The rectangle around a run's vertices (local space).
Rect BoundsOf(const std::vector<Vertex>& v, std::uint32_t first, std::uint32_t count) {
    // Reading v[first] needs at least one vertex; a fill that added none gets default bounds.
    if (count == 0) return {};
    float x0 = v[first].position.x, x1 = x0, y0 = v[first].position.y, y1 = y0;
    for (std::uint32_t i = first + 1; i < first + count; ++i) {
        x0 = std::min(x0, v[i].position.x);
        x1 = std::max(x1, v[i].position.x);
        y0 = std::min(y0, v[i].position.y);
        y1 = std::max(y1, v[i].position.y);
    }
    return Rect::MinMaxRect(x0, y0, x1, y1);
}

}  // namespace

// Keys hold at most std::size(words) words; what the UI pass adds stays well below.
void UiRenderer::Key::Add(float v) { Add(static_cast<int>(std::bit_cast<std::uint32_t>(v))); }
// A full key ignores further words, so a value added to a key must still fit for its changes to be
// noticed.
void UiRenderer::Key::Add(int v) {
    if (size < static_cast<int>(std::size(words))) words[size++] = static_cast<std::uint32_t>(v);
}
// Split into two 32-bit words, because the low half alone could be equal for two different
// addresses.
void UiRenderer::Key::Add(const void* p) {
    const auto v = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
    Add(static_cast<int>(static_cast<std::uint32_t>(v)));
    Add(static_cast<int>(static_cast<std::uint32_t>(v >> 32)));
}
// Sizes are compared first, so the memory compare covers just the words in use. Floats are
// compared by their bits, which makes 0 and -0 different; the cost is an extra rebuild.
bool UiRenderer::Key::operator==(const Key& other) const {
    return size == other.size && std::memcmp(words, other.words, sizeof(std::uint32_t) * size) == 0;
}

namespace {

void AddRect(auto& key, const Rect& r) {
    key.Add(r.x);
    key.Add(r.y);
    key.Add(r.width);
    key.Add(r.height);
}
void AddColor(auto& key, const Color& c) {
    key.Add(c.r);
    key.Add(c.g);
    key.Add(c.b);
    key.Add(c.a);
}

// Compares bits, not nearness: a camera that moved slightly must not share a pass with its earlier
// matrix.
bool SameMatrix(const Matrix4x4& a, const Matrix4x4& b) { return std::memcmp(a.Data(), b.Data(), sizeof(float) * 16) == 0; }

// Rectangles that merely touch do not overlap: one ending at x = 10 and one starting there share
// no pixel.
bool Overlap(const PixelRect& a, const PixelRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// No clip and a clip covering the full view count as different, since the scissor passed to the
// device differs.
bool SameClip(const std::optional<PixelRect>& a, const std::optional<PixelRect>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height);
}

constexpr int kCell = 64;  // pixels a side of the overlap grid's cells

}  // namespace

// The overlay function holds the renderer by shared pointer, so the renderer lives as long as a
// copy of that function does. The returned id is what RemoveOverlay takes.
int UiRenderer::Install(SceneRenderer& renderer, int order) {
    auto ui = std::make_shared<UiRenderer>();
    renderer.SetTextMeshDrawer(DrawTextMesh);
    return renderer.AddOverlay([ui](GlDevice& device) { ui->Draw(device); }, order);
}

// A null atlas means the shared one, the same one 3D text uses. A null font is replaced by the
// default when the first text is drawn.
UiRenderer::UiRenderer(std::shared_ptr<const text::Font> font, text::GlyphAtlas* atlas)
    : font_(std::move(font)), atlas_(atlas ? atlas : &text::TextMeshLayout::SharedAtlas()) {}

UiRenderer::~UiRenderer() = default;

void UiRenderer::Draw(GlDevice& device) {
    stats_ = {};
    // Raised before trees are fetched, because TreeFor stamps them with this number and Sweep
    // measures their age by it.
    ++frame_;
    // The frame's canvases were refreshed when it began; what moved since
    // (cameras, the screen, a car carrying an overlay canvas) is placed again
    // here, for the roots only: nested and world-space canvases have nothing to place.
    // Each canvas's kept tree is looked up once a frame (it also says whether
    // the canvas has a scaler).
    roots_.clear();
    // The trees are fetched before anything is queued, since a rebuild can free meshes that queued
    // items point to. The addresses taken here also need trees_ to leave its elements in place
    // while others are added.
    for (Canvas* c : Canvas::RootCanvases()) roots_.push_back({c, &TreeFor(*c)});
    for (const Root& r : roots_)
        if (r.canvas->renderMode != RenderMode::WorldSpace || r.tree->scaler) r.canvas->Refresh();
    // A camera canvas without a camera of its own is drawn as an overlay. BeginPass makes the same
    // test, and the two must agree, or sorting and projection would treat a canvas differently.
    auto overlay = [](const Canvas* c) {
        return c->renderMode == RenderMode::ScreenSpaceOverlay ||
               (c->renderMode == RenderMode::ScreenSpaceCamera && !c->worldCamera.Get());
    };
    // Canvases seen by a camera come before overlays, whatever their sorting order, and lower
    // orders come first within either group. The sort is stable, so equal orders keep the sequence
    // RootCanvases gave.
    std::stable_sort(roots_.begin(), roots_.end(), [&](const Root& a, const Root& b) {
        if (overlay(a.canvas) != overlay(b.canvas)) return !overlay(a.canvas);
        return a.canvas->sortingOrder < b.canvas->sortingOrder;
    });
    for (const Root& r : roots_) {
        Pass pass;
        if (BeginPass(device, *r.canvas, pass)) Collect(pass, *r.tree);
    }
    // Draws what the last pass queued; earlier passes were flushed when BeginPass met a different
    // one.
    Flush();
    // The pending pass holds a device pointer and a matrix from this frame, so the next call must
    // start a new one.
    havePending_ = false;
    // Runs on one frame in 256, after the last use of the tree pointers in roots_, which erasing
    // would leave dangling.
    if ((frame_ & 255) == 0) Sweep();
}

// Draws one canvas by itself, without the refresh and the sorting that Draw does, and without
// resetting the statistics or advancing the frame number.
void UiRenderer::DrawCanvas(GlDevice& device, Canvas& canvas) {
    Pass pass;
    if (BeginPass(device, canvas, pass)) Collect(pass, TreeFor(canvas));
    Flush();
    havePending_ = false;
}

// Works out where and through which matrix a canvas is drawn, and flushes the queue when that
// differs from the pending pass. Returns false when a canvas needs a camera and there is none; the
// canvas is then skipped and the queue stays as it was.
bool UiRenderer::BeginPass(GlDevice& device, Canvas& canvas, Pass& pass) {
    pass.device = &device;
    // Handed to the text layout; a scale that is not positive counts as 1.
    pass.pixelsPerUnit = canvas.scaleFactor() > 0 ? canvas.scaleFactor() : 1.0f;
    const int w = Screen::width(), h = Screen::height();
    const bool overlay = canvas.renderMode == RenderMode::ScreenSpaceOverlay ||
                         (canvas.renderMode == RenderMode::ScreenSpaceCamera && !canvas.worldCamera.Get());
    if (overlay) {
        // The viewport spans the target while the projection spans the screen size, so screen
        // units stretch to the target when the two differ. The minimum of 1 keeps the projection
        // from dividing by zero in an empty window.
        pass.viewport = {0, 0, device.targetWidth(), device.targetHeight()};
        // Overlay world units are screen pixels; a deep z range keeps raised elements in view.
        pass.viewProjection = Matrix4x4::Ortho(0, static_cast<float>(std::max(1, w)), 0,
                                               static_cast<float>(std::max(1, h)), -100000.0f, 100000.0f);
    } else {
        Camera* cam = canvas.worldCamera.Get();
        // A world-space canvas without its own camera is seen through the main one.
        if (!cam) cam = Camera::main();
        if (!cam) return false;
        pass.viewport = ToPixels(cam->pixelRect());
        pass.viewProjection = cam->projectionMatrix() * cam->worldToCameraMatrix();
    }
    // Canvases drawn with the same target area and camera share their draw calls.
    const bool same = havePending_ && pending_.device == &device && pending_.viewport.x == pass.viewport.x &&
                      pending_.viewport.y == pass.viewport.y && pending_.viewport.width == pass.viewport.width &&
                      pending_.viewport.height == pass.viewport.height &&
                      SameMatrix(pending_.viewProjection, pass.viewProjection);
    // The text scale is left out of the comparison: AddGraphic takes it from the canvas's own
    // pass, and Flush does not read it. Flush has to come before the assignment, because it draws
    // with the matrix and viewport in pending_.
    if (!same) {
        Flush();
        pending_ = pass;
        havePending_ = true;
    }
    // Set after the flush, so the older items were still drawn with the viewport they were queued
    // for.
    device.SetViewport(pass.viewport);
    return true;
}

// Returns the canvas's flattened tree, rebuilding it when the scene structure version moved or the
// canvas has another owner. Other changes, such as colours or sizes, leave the tree alone and are
// caught by the mesh keys.
UiRenderer::CanvasTree& UiRenderer::TreeFor(Canvas& canvas) {
    CanvasTree& tree = trees_[&canvas];
    const std::uint64_t version = SceneObject::StructureVersion();
    if (tree.builtAt != version || tree.root != canvas.Owner()) {
        // Vertices of graphics still in the tree are kept: they are checked when drawn.
        std::unordered_map<const Graphic*, std::unique_ptr<Mesh>> kept;
        // Moves the meshes out before the entries are cleared, keyed by graphic. Flatten takes
        // back those whose graphic is still there; the rest are freed when this map goes out of
        // scope.
        for (GraphicEntry& e : tree.graphics)
            if (e.mesh) kept.emplace(e.graphic, std::move(e.mesh));
        tree.nodes.clear();
        tree.graphics.clear();
        tree.groups.clear();
        tree.root = canvas.Owner();
        tree.scaler = canvas.GetComponent<CanvasScaler>() != nullptr;
        if (SceneObject* root = tree.root) {
            // Canvas groups above the canvas count too.
            for (SceneObject* o = root->Parent(); o; o = o->Parent()) {
                const auto groups = o->GetComponents<CanvasGroup>();
                // Group lists are flat: the groups of one object, then a null. The null marks
                // where an object ends, which AddGraphic needs in order to stop at the right
                // place.
                if (groups.empty()) continue;
                tree.groups.insert(tree.groups.end(), groups.begin(), groups.end());
                tree.groups.push_back(nullptr);
            }
            Flatten(tree, root, 0, static_cast<std::uint32_t>(tree.groups.size()), kept);
        }
        tree.builtAt = version;
    }
    // Stamped on reuse as well as on rebuild, so a tree in use does not age out in Sweep.
    tree.usedAt = frame_;
    return tree;
}

// Appends an object and then its children, parents first, which is also the drawing order. The
// range [firstGroup, groupEnd) in tree.groups lists the canvas groups that apply to the object,
// and children inherit it unless they have groups of their own.
void UiRenderer::Flatten(CanvasTree& tree, SceneObject* object, std::uint32_t firstGroup, std::uint32_t groupEnd,
                         std::unordered_map<const Graphic*, std::unique_ptr<Mesh>>& kept) {
    // Kept as an index, because the recursion grows the vector and would invalidate a reference to
    // the node.
    const std::size_t index = tree.nodes.size();
    tree.nodes.emplace_back();
    {
        Node& n = tree.nodes.back();
        n.object = object;
        n.rect = detail::ComponentAs<RectTransform>(object->GetTransform());
        n.mask = object->GetComponent<Mask>();
        n.rectMask = object->GetComponent<RectMask2D>();
    }
    if (const auto own = object->GetComponents<CanvasGroup>(); !own.empty()) {
        // An object with groups gets a new range: its own groups, then a copy of the inherited
        // ones. With A on the root and B on its child, the list becomes A, null, B, null, A, null;
        // the root uses [0, 2) and the child [2, 6).
        const auto begin = static_cast<std::uint32_t>(tree.groups.size());
        tree.groups.insert(tree.groups.end(), own.begin(), own.end());
        tree.groups.push_back(nullptr);
        for (std::uint32_t k = firstGroup; k < groupEnd; ++k) {
            const CanvasGroup* g = tree.groups[k];
            tree.groups.push_back(g);
        }
        firstGroup = begin;
        groupEnd = static_cast<std::uint32_t>(tree.groups.size());
    }
    const auto firstGraphic = static_cast<std::uint32_t>(tree.graphics.size());
    for (Graphic* g : object->GetComponents<Graphic>()) {
        GraphicEntry e;
        e.graphic = g;
        // The kind recorded here is what lets AddGraphic and BuildText use a plain static cast
        // later.
        if (detail::ComponentAs<Image>(g)) e.kind = Kind::Image;
        else if (detail::ComponentAs<RawImage>(g)) e.kind = Kind::RawImage;
        else if (detail::ComponentAs<Text>(g)) e.kind = Kind::Text;
        else continue;  // nothing else on a canvas draws
        // A kept mesh may still be out of date; its key decides that when the graphic is drawn.
        if (auto it = kept.find(g); it != kept.end()) e.mesh = std::move(it->second);
        tree.graphics.push_back(std::move(e));
    }
    bool keep = true;
    {
        Node& n = tree.nodes[index];
        n.firstGroup = firstGroup;
        n.groupEnd = groupEnd;
        n.firstGraphic = firstGraphic;
        n.graphicCount = static_cast<std::uint32_t>(tree.graphics.size()) - firstGraphic;
        // Objects with nothing to draw or clip are left out: a graphic's own
        // "active and enabled" already says whether every object above is active.
        keep = n.graphicCount > 0 || n.mask || n.rectMask;
        // Removed before the children are added, so the node is still the last one and their
        // indices need no shifting.
        if (!keep) tree.nodes.pop_back();
    }
    for (int i = 0; i < object->ChildCount(); ++i)
        if (SceneObject* child = object->Child(i)) Flatten(tree, child, firstGroup, groupEnd, kept);
    if (keep) tree.nodes[index].end = static_cast<std::uint32_t>(tree.nodes.size());
}

// Walks the nodes in order and queues their graphics with the clip that applies to them. A node's
// subtree is the index range up to its end, so skipping it is a jump, and a clip is dropped once
// the walk reaches that end.
void UiRenderer::Collect(const Pass& pass, CanvasTree& tree) {
    struct Clip {
        std::uint32_t end;
        PixelRect rect;
    };
    std::vector<Clip> clips;  // masks open above the node
    const auto n = static_cast<std::uint32_t>(tree.nodes.size());
    for (std::uint32_t i = 0; i < n;) {
        while (!clips.empty() && i >= clips.back().end) clips.pop_back();
        const Node& node = tree.nodes[i];
        // Everything below an inactive object is inactive too, so the whole range is skipped. This
        // also keeps its mask from opening a clip.
        if ((node.mask || node.rectMask) && !node.object->ActiveInHierarchy()) {
            i = node.end;
            continue;
        }
        std::optional<PixelRect> clip;
        if (!clips.empty()) clip = clips.back().rect;
        // Hides the mask's own graphic; the clip below is still opened for the children.
        const bool hideOwn = node.mask && node.mask->Enabled() && !node.mask->showMaskGraphic;
        if (!hideOwn)
            for (std::uint32_t k = 0; k < node.graphicCount; ++k)
                AddGraphic(pass, tree, node, tree.graphics[node.firstGraphic + k], clip);
        // Opened after the node's own graphics were queued, so these get the outer clip and just
        // the descendants get the inner one. Both kinds of mask clip to the pixel rectangle of the
        // object, not to the shape of its picture.
        if (node.rect && ((node.rectMask && node.rectMask->Enabled()) || (node.mask && node.mask->Enabled()))) {
            const std::optional<PixelRect> inner = Intersect(clip, ToPixels(node.rect->ScreenRect()));
            // Nothing below can show through an empty clip, so the subtree is skipped.
            if (inner->width == 0 || inner->height == 0) {
                i = node.end;
                continue;
            }
            clips.push_back({node.end, *inner});
        }
        ++i;
    }
}

// Brings one graphic's mesh up to date and queues an item for each of its runs that has indices.
// The mesh is in local space and its key holds no position, so moving an object rebuilds nothing;
// colour is stored in the vertices, so fading does.
void UiRenderer::AddGraphic(const Pass& pass, const CanvasTree& tree, const Node& node, GraphicEntry& entry,
                            const std::optional<PixelRect>& clip) {
    Graphic* g = entry.graphic;
    if (!g->IsActiveAndEnabled() || !node.rect) return;
    // The enabled groups from the object up, nearest first, until one ignores its parents.
    float group = 1.0f;
    bool stop = false;
    for (std::uint32_t k = node.firstGroup; k < node.groupEnd; ++k) {
        const CanvasGroup* cg = tree.groups[k];
        if (!cg) {
            // Stops at the end of an object, not in the middle, so other groups on the same object
            // still count. If B has alpha 0.5 and ignores its parents, the list B, null, A, null
            // gives 0.5 and A is not applied.
            if (stop) break;
            continue;
        }
        // A disabled group neither fades the graphic nor cuts off the groups above it.
        if (!cg->IsActiveAndEnabled()) continue;
        group *= cg->alpha;
        if (cg->ignoreParentGroups) stop = true;
    }
    const float alpha = g->color.a * group;
    // An invisible graphic is not queued; a mesh built earlier stays for when it shows again.
    if (alpha <= 0.0f) return;
    Color color = g->color;
    color.a = alpha;
    if (!entry.mesh) entry.mesh = std::make_unique<Mesh>();
    Mesh& m = *entry.mesh;
    const RectTransform& rt = *node.rect;

    if (entry.kind == Kind::Image) {
        const auto* img = static_cast<const Image*>(g);
        const Sprite* s = img->overrideSprite().get();
        const Texture2D* tex = s ? s->texture().get() : nullptr;
        const Rect r = img->DrawnRect();
        // A sliced image without a sprite or without borders has nothing to slice and falls
        // through to the plain quad.
        const bool sliced = s && img->type == Image::Type::Sliced && s->border() != Vector4::Zero();
        Key key;
        // The first word tells the kinds apart: 0 for images, 1 for raw images, 2 for text. What
        // the vertices are built from belongs in the key; a value left out would leave a stale
        // mesh when it changes.
        key.Add(0);
        key.Add(s);
        key.Add(tex);
        // The uvs are divided by the texture size, so a resized texture at the same address must
        // cause a rebuild.
        key.Add(tex ? tex->width() : 0);
        key.Add(tex ? tex->height() : 0);
        if (s) {
            AddRect(key, s->textureRect());
            key.Add(s->border().x);
            key.Add(s->border().y);
            key.Add(s->border().z);
            key.Add(s->border().w);
        }
        AddRect(key, r);
        AddColor(key, color);
        key.Add(static_cast<int>(img->type));
        key.Add(static_cast<int>(img->fillMethod));
        key.Add(img->fillOrigin);
        key.Add(img->fillClockwise ? 1 : 0);
        key.Add(img->fillCenter ? 1 : 0);
        key.Add(img->fillAmount());
        // Just the sliced path uses this scale, so for other images 0 stands in and a change of
        // scale rebuilds nothing.
        key.Add(sliced ? img->pixelsPerUnit() : 0.0f);
        if (!m.built || !(m.key == key)) {
            m.Clear();
            const Rect uv = SpriteUv(s);
            if (sliced)
                Sliced(m.vertices, m.indices, r, uv, *s, img->pixelsPerUnit(), img->fillCenter, color);
            else if (img->type == Image::Type::Filled)
                Filled(m.vertices, m.indices, *img, r, uv, color);
            else
                Quad(m.vertices, m.indices, r, uv, color);
            KeepOneRun(m, tex, key);
        }
    } else if (entry.kind == Kind::RawImage) {
        const auto* raw = static_cast<const RawImage*>(g);
        const Rect r = rt.rect();
        Key key;
        key.Add(1);
        // The texture's size is not needed here, because uvRect is used as it is. A null texture
        // is allowed: Flush binds the white one, which leaves the plain colour.
        key.Add(raw->texture.get());
        AddRect(key, r);
        AddRect(key, raw->uvRect);
        AddColor(key, color);
        if (!m.built || !(m.key == key)) {
            m.Clear();
            Quad(m.vertices, m.indices, r, raw->uvRect, color);
            KeepOneRun(m, raw->texture.get(), key);
        }
    } else {
        if (!font_) font_ = text::Font::Default();
        const auto* t = static_cast<const Text*>(g);
        if (!font_ || t->text.empty()) return;
        if (!BuildText(pass, entry, rt, color)) return;
        // Counted for reused meshes too, so the figure covers the glyphs queued, not those laid
        // out.
        stats_.glyphs += m.glyphCount;
    }
    if (m.vertices.empty()) return;
    const Matrix4x4 model = node.object->GetTransform()->LocalToWorldMatrix();
    for (std::uint32_t k = 0; k < m.runs.size(); ++k) {
        if (m.runs[k].indexCount == 0) continue;
        // The item points to the mesh instead of copying it, so the mesh must stay alive until
        // Flush.
        Item item;
        item.mesh = &m;
        item.run = k;
        item.clip = clip;
        item.model = model;
        // The position in the queue is the paint order; Flush uses it to break ties.
        item.order = static_cast<std::uint32_t>(items_.size());
        items_.push_back(item);
    }
}

// Finishes a mesh that uses a single texture: one run over everything in it. The vertices must be
// complete by now, since the bounds are measured here. A mesh without vertices is marked as built
// too, so an empty fill is not computed again each frame.
void UiRenderer::KeepOneRun(Mesh& m, const Texture* texture, const Key& key) {
    Run run;
    run.texture = texture;
    run.vertexCount = static_cast<std::uint32_t>(m.vertices.size());
    run.indexCount = static_cast<std::uint32_t>(m.indices.size());
    run.bounds = BoundsOf(m.vertices, 0, run.vertexCount);
    m.runs.push_back(run);
    m.key = key;
    m.built = true;
    ++stats_.rebuilt;
}

// Lays a text out and splits it into one run per atlas page, or keeps the mesh when key and string
// are unchanged. The lines wrap and align inside the rect's size, and the quads are then moved to
// the rect's place.
bool UiRenderer::BuildText(const Pass& pass, GraphicEntry& entry, const RectTransform& rt, const Color& color) {
    const auto* t = static_cast<const Text*>(entry.graphic);
    Mesh& m = *entry.mesh;
    const Rect r = rt.rect();
    text::TextLayoutSettings s;
    s.fontSize = static_cast<float>(t->fontSize);
    s.lineSpacing = t->lineSpacing;
    s.richText = t->supportRichText;
    s.anchor = t->alignment;
    s.wrap = t->horizontalOverflow == HorizontalWrapMode::Wrap;
    s.truncate = t->verticalOverflow == VerticalWrapMode::Truncate;
    s.extents = r.size();
    s.color = color;
    s.style = t->fontStyle;
    s.pixelsPerUnit = pass.pixelsPerUnit;
    Key key;
    key.Add(2);
    key.Add(font_.get());
    key.Add(atlas_);
    // A new atlas generation causes a fresh layout. A page that merely changed size is handled in
    // Flush, which rereads the uvs.
    key.Add(atlas_->generation());
    key.Add(s.fontSize);
    key.Add(s.lineSpacing);
    key.Add(s.richText ? 1 : 0);
    key.Add(static_cast<int>(s.anchor));
    key.Add(s.wrap ? 1 : 0);
    key.Add(s.truncate ? 1 : 0);
    AddRect(key, r);
    AddColor(key, color);
    key.Add(static_cast<int>(s.style));
    key.Add(s.pixelsPerUnit);
    // The string is compared separately, because the key has a fixed number of words and cannot
    // hold it.
    if (m.built && m.key == key && m.text == t->text) return true;

    const text::TextLayout& layout = layouts_.Get(t->text, s, *font_, *atlas_);
    m.Clear();
    m.glyphCount = static_cast<int>(layout.quads.size());
    // One run per atlas page, pages in ascending order, glyphs in text order.
    int page = -1;
    // Each round picks the smallest page above the last one. Quads on pages 2, 0, 2 give a run for
    // page 0 and then one for page 2; when no higher page is left the loop ends.
    for (;;) {
        int next = -1;
        for (const text::GlyphQuad& q : layout.quads)
            if (q.page > page && (next < 0 || q.page < next)) next = q.page;
        if (next < 0) break;
        page = next;
        Run run;
        run.page = page;
        // The page size these uvs belong to, which Flush compares with the current one.
        run.pageSize = page < atlas_->pageCount() ? atlas_->pageSize(page) : 0;
        run.firstVertex = static_cast<std::uint32_t>(m.vertices.size());
        run.firstIndex = static_cast<std::uint32_t>(m.indices.size());
        run.firstGlyph = static_cast<std::uint32_t>(m.glyphs.size());
        for (const text::GlyphQuad& q : layout.quads) {
            if (q.page != page) continue;
            // The layout counts from the rect's top-left corner, with negative y going down: a
            // quad at y = -20 in a rect whose top is 50 lands at 30.
            Quad(m.vertices, m.indices, Rect(q.rect.x + r.xMin(), q.rect.y + r.yMax(), q.rect.width, q.rect.height),
                 q.uv, q.color);
            // One glyph for each quad, in the same order, so glyph q owns the four vertices
            // starting at q * 4 of its run. The uv update in Flush depends on this.
            m.glyphs.push_back(q.glyph);
        }
        run.vertexCount = static_cast<std::uint32_t>(m.vertices.size()) - run.firstVertex;
        run.indexCount = static_cast<std::uint32_t>(m.indices.size()) - run.firstIndex;
        run.bounds = BoundsOf(m.vertices, run.firstVertex, run.vertexCount);
        m.runs.push_back(run);
    }
    m.key = key;
    m.text = t->text;
    m.built = true;
    ++stats_.rebuilt;
    return true;
}

// Draws the queue for the pending pass and empties it. It first drops what cannot be seen and
// finds the pixel bounds of the rest, then gives items a depth so that those with the same texture
// and clip can be drawn together, and finally sorts and draws them.
void UiRenderer::Flush() {
    if (items_.empty() || !havePending_) {
        items_.clear();
        return;
    }
    const Pass& pass = pending_;
    GlDevice& device = *pass.device;
    const PixelRect& view = pass.viewport;

    // Where each graphic lands on the target; those that land outside their
    // clip or the view are left out.
    struct KeyOf {
        const Texture* texture;
        int page;
        std::optional<PixelRect> clip;
    };
    std::vector<KeyOf> keys;
    std::size_t kept = 0;
    // Survivors are moved forward in the same vector. The write position does not pass the read
    // position, so no unread item is overwritten and the order is kept.
    for (Item& item : items_) {
        Mesh& m = *item.mesh;
        Run& run = m.runs[item.run];
        if (item.clip && (item.clip->width == 0 || item.clip->height == 0)) {
            ++stats_.clipped;
            continue;
        }
        if (run.page >= 0) {
            // A run whose page no longer exists is left out without being counted as clipped.
            if (run.page >= atlas_->pageCount()) continue;
            // A page that grew since moves the uvs of the glyphs already on it.
            if (const int size = atlas_->pageSize(run.page); size != run.pageSize) {
                // Done in the kept mesh, with the new size recorded afterwards, so a page's growth
                // costs one update per run and no new layout.
                for (std::uint32_t q = 0; q < run.vertexCount / 4; ++q) {
                    const Rect uv = atlas_->Uv(*m.glyphs[run.firstGlyph + q]);
                    Vertex* v = &m.vertices[run.firstVertex + q * 4];
                    v[0].uv = {uv.xMin(), uv.yMin()};
                    v[1].uv = {uv.xMin(), uv.yMax()};
                    v[2].uv = {uv.xMax(), uv.yMax()};
                    v[3].uv = {uv.xMax(), uv.yMin()};
                }
                run.pageSize = size;
            }
        }
        // The run's bounds through model and camera, a pixel wider all round.
        const float x0 = run.bounds.xMin(), y0 = run.bounds.yMin(), x1 = run.bounds.xMax(), y1 = run.bounds.yMax();
        const Matrix4x4 mvp = pass.viewProjection * item.model;
        float px0 = 0, py0 = 0, px1 = 0, py1 = 0;
        int behind = 0;
        bool whole = false;
        const Vector4 corners[4] = {{x0, y0, 0, 1}, {x0, y1, 0, 1}, {x1, y1, 0, 1}, {x1, y0, 0, 1}};
        for (int c = 0; c < 4; ++c) {
            const Vector4 h = mvp * corners[c];
            // Written as a negated test so that NaN counts as behind too. Dividing by such a w
            // would mirror the corner or blow it up, so a graphic partly behind the camera is
            // given the whole view as its bounds.
            if (!(h.w > 1e-6f)) {
                ++behind;
                whole = true;
                continue;
            }
            // Maps -1 to 1 onto the viewport: in a view 800 wide starting at 0, a value of 0.5
            // gives (0.25 + 0.5) * 800 = 600.
            const float sx = static_cast<float>(view.x) + (h.x / h.w * 0.5f + 0.5f) * static_cast<float>(view.width);
            const float sy = static_cast<float>(view.y) + (h.y / h.w * 0.5f + 0.5f) * static_cast<float>(view.height);
            if (c == 0 || sx < px0) px0 = sx;
            if (c == 0 || sx > px1) px1 = sx;
            if (c == 0 || sy < py0) py0 = sy;
            if (c == 0 || sy > py1) py1 = sy;
        }
        if (behind == 4) {  // wholly behind the camera
            ++stats_.clipped;
            continue;
        }
        PixelRect b = view;
        // Converting a float outside the range of int is undefined, so huge or non-finite corners
        // also fall back to the whole view. That can cost an extra draw, but cannot hide an
        // overlap.
        if (!whole && std::isfinite(px0) && std::isfinite(px1) && std::isfinite(py0) && std::isfinite(py1) &&
            std::fabs(px0) < 1e8f && std::fabs(px1) < 1e8f && std::fabs(py0) < 1e8f && std::fabs(py1) < 1e8f) {
            // Rounds outwards: corners at 10.2 and 20.7 give 9 and 22. Bounds that are too large
            // just cost batching, while bounds that are too small could let graphics swap places.
            const int bx0 = static_cast<int>(std::floor(px0)) - 1, by0 = static_cast<int>(std::floor(py0)) - 1;
            const int bx1 = static_cast<int>(std::ceil(px1)) + 1, by1 = static_cast<int>(std::ceil(py1)) + 1;
            b = *Intersect(view, PixelRect{bx0, by0, bx1 - bx0, by1 - by0});
        }
        if (item.clip) b = *Intersect(b, *item.clip);
        if (b.width <= 0 || b.height <= 0) {
            ++stats_.clipped;
            continue;
        }
        item.bounds = b;
        int key = 0;
        // Numbers the distinct combinations of texture, page and clip in order of first
        // appearance. Items with equal numbers can share a draw call, since one call has one
        // texture and one scissor.
        while (key < static_cast<int>(keys.size()) &&
               !(keys[key].texture == run.texture && keys[key].page == run.page && SameClip(keys[key].clip, item.clip)))
            ++key;
        if (key == static_cast<int>(keys.size())) keys.push_back({run.texture, run.page, item.clip});
        item.key = key;
        items_[kept++] = item;
    }
    items_.resize(kept);

    // Each graphic goes one level above every earlier one it overlaps that
    // draws with another texture or clip, and at least as high as those
    // sharing its own; each level then draws one call per texture and clip.
    // Graphics only pass others they do not overlap, so the picture is the same.
    const int cols = std::max(1, (view.width + kCell - 1) / kCell), rows = std::max(1, (view.height + kCell - 1) / kCell);
    // The cell counts are rounded up, so a view 800 wide has 13 columns and the last one is partly
    // outside. Cells are emptied but not freed, to reuse their storage.
    const std::size_t cellCount = static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
    if (cells_.size() < cellCount) cells_.resize(cellCount);
    for (std::size_t c = 0; c < cellCount; ++c) cells_[c].clear();
    for (std::uint32_t i = 0; i < items_.size(); ++i) {
        Item& item = items_[i];
        // Cells are relative to the view's corner. The last pixel is used for the far side, so
        // bounds from 0 to 64 occupy cell 0 alone.
        const int cx0 = std::clamp((item.bounds.x - view.x) / kCell, 0, cols - 1);
        const int cy0 = std::clamp((item.bounds.y - view.y) / kCell, 0, rows - 1);
        const int cx1 = std::clamp((item.bounds.x + item.bounds.width - 1 - view.x) / kCell, 0, cols - 1);
        const int cy1 = std::clamp((item.bounds.y + item.bounds.height - 1 - view.y) / kCell, 0, rows - 1);
        // Take a panel, a label on it, a second panel elsewhere and its label. The panels get
        // depth 0 and the labels 1, so four graphics need two draws. A third panel over the first
        // label would get depth 2 and stay above it.
        int depth = 0;
        for (int cy = cy0; cy <= cy1; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx)
                for (std::uint32_t j : cells_[static_cast<std::size_t>(cy) * cols + cx]) {
                    const Item& other = items_[j];
                    const int need = other.depth + (other.key == item.key ? 0 : 1);
                    // An item listed in several cells is met more than once, which does no harm
                    // because the maximum is taken. The cheap comparison comes first and spares
                    // most overlap tests.
                    if (need > depth && Overlap(other.bounds, item.bounds)) depth = need;
                }
        item.depth = depth;
        // Entered after its own depth is known, so the cells list just earlier items when the next
        // one looks.
        for (int cy = cy0; cy <= cy1; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx) cells_[static_cast<std::size_t>(cy) * cols + cx].push_back(i);
    }
    sorted_.resize(items_.size());
    for (std::uint32_t i = 0; i < sorted_.size(); ++i) sorted_[i] = i;
    // Depth comes first, to keep overlapping graphics in paint order; key next, to bring batches
    // together; queue order last, so that overlapping items with the same key still paint in
    // sequence.
    std::sort(sorted_.begin(), sorted_.end(), [&](std::uint32_t a, std::uint32_t b) {
        const Item &x = items_[a], &y = items_[b];
        if (x.depth != y.depth) return x.depth < y.depth;
        if (x.key != y.key) return x.key < y.key;
        return x.order < y.order;
    });

    DrawParams p;
    p.program = Program::Ui;
    p.viewProjection = pass.viewProjection;
    p.blend = true;
    p.depthTest = false;
    p.depthWrite = false;
    for (std::size_t i = 0; i < sorted_.size();) {
        // A batch is a stretch of equal keys, and depth is not tested. When the last key of one
        // level is also the first of the next, both levels go into one call, with the lower items
        // still first.
        const int key = items_[sorted_[i]].key;
        std::size_t end = i;
        while (end < sorted_.size() && items_[sorted_[end]].key == key) ++end;
        const KeyOf& k = keys[static_cast<std::size_t>(key)];
        unsigned texture = 0;
        if (k.page >= 0) {
            if (auto tex = atlas_->pageTexture(k.page)) texture = device.TextureFor(*tex);
        } else {
            texture = k.texture ? device.TextureFor(*k.texture) : device.WhiteTexture();
        }
        // Without a texture for the page, the batch is skipped and left out of the counts.
        if (texture != 0) {
            batchVertices_.clear();
            batchIndices_.clear();
            for (std::size_t s = i; s < end; ++s) {
                const Item& item = items_[sorted_[s]];
                const Run& run = item.mesh->runs[item.run];
                // Turns mesh indices into batch indices. With 8 vertices in the batch and a run
                // starting at vertex 12, index 12 must become 8; the unsigned subtraction wraps,
                // and the later addition wraps back to the right value.
                const auto base = static_cast<std::uint32_t>(batchVertices_.size()) - run.firstVertex;
                for (std::uint32_t v = run.firstVertex; v < run.firstVertex + run.vertexCount; ++v) {
                    Vertex out = item.mesh->vertices[v];
                    // Vertices go to world space here, so that graphics with different transforms
                    // can share one call.
                    out.position = item.model.MultiplyPoint3x4(out.position);
                    batchVertices_.push_back(out);
                }
                for (std::uint32_t x = run.firstIndex; x < run.firstIndex + run.indexCount; ++x)
                    batchIndices_.push_back(item.mesh->indices[x] + base);
                ++stats_.graphics;
            }
            p.texture = texture;
            p.scissor = k.clip;
            device.DrawTriangles(batchVertices_, batchIndices_, p);
            ++stats_.batches;
        }
        i = end;
    }
    // The items point into meshes owned by the trees, which a later rebuild or sweep may free.
    items_.clear();
}

void UiRenderer::Sweep() {
    // Trees of canvases not drawn for a while (gone, or switched off) are dropped.
    constexpr std::uint64_t kKeepFrames = 300;
    for (auto it = trees_.begin(); it != trees_.end();) {
        // A tree last used in frame 100 is 156 frames old at the sweep in frame 256 and stays; at
        // the next, in frame 512, it is 412 frames old and goes, along with its meshes.
        if (frame_ - it->second.usedAt > kKeepFrames) it = trees_.erase(it);
        else ++it;
    }
}

}  // namespace engine::gl
