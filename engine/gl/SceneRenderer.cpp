/*
 * Draws the scene once per camera, then the overlays, then tells objects whether they came into
 * view or left it. Render gathers live renderers, texts and cameras; DrawCamera culls them, turns
 * the rest into items with a resolved material, sorts indices to those items and sends instanced
 * runs or single draws to the device. The item, order, group and vertex arrays are members
 * refilled for each pass, so references into them must not outlive it. The frame number ties the
 * steps together: it tells whether a material was already resolved and whether a renderer was
 * seen, which is why SendVisibility runs after the last camera.
 */
#include "engine/gl/SceneRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "engine/core/Handle.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"

namespace engine::gl {
namespace {

// A text shorter than the prefix simply compares unequal, since substr cuts the length to what is
// there.
bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool Contains(std::string_view s, std::string_view p) { return s.find(p) != std::string_view::npos; }
// Alpha has to be zero too, so opaque black counts as a colour that was set.
bool IsUnset(const Color& c) { return c.r == 0 && c.g == 0 && c.b == 0 && c.a == 0; }

// A point is on the inner side when x*px + y*py + z*pz + w is not negative. The normal is not
// scaled to length 1, so that sum is only good for its sign, not as a distance.
struct Plane {
    float x, y, z, w;
};

// The six clip planes of a view-projection (normals point inwards).
std::array<Plane, 6> FrustumPlanes(const Matrix4x4& m) {
    // A clip-space point is inside when x, y and z each lie between -w and w. The left side, x + w
    // >= 0, is row 3 plus row 0 applied to the point; the right side, w - x >= 0, is row 3 minus
    // row 0; y and z follow in the same way.
    auto row = [&](int r) { return Plane{m(r, 0), m(r, 1), m(r, 2), m(r, 3)}; };
    const Plane r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    auto add = [](Plane a, Plane b, float s) { return Plane{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, a.w + s * b.w}; };
    return {add(r3, r0, 1), add(r3, r0, -1), add(r3, r1, 1), add(r3, r1, -1), add(r3, r2, 1), add(r3, r2, -1)};
}

// Tests the box corner furthest along each plane's normal. For plane (1, 0, 0, 1) and centre x =
// -2, d is -1: with extent 0.5 the sum is -0.5 and the box is out, with extent 1.5 it is 0.5 and
// the box stays. A box near a frustum corner can pass all six tests and still be invisible, which
// costs a draw but loses nothing.
bool Intersects(const std::array<Plane, 6>& planes, const Bounds& b) {
    for (const Plane& p : planes) {
        const float d = p.x * b.center.x + p.y * b.center.y + p.z * b.center.z + p.w;
        const float r = std::abs(p.x) * b.extents.x + std::abs(p.y) * b.extents.y + std::abs(p.z) * b.extents.z;
        if (d + r < 0) return false;
    }
    return true;
}

PixelRect ViewportOf(const Rect& r, int width, int height) {
    const float x0 = std::clamp(r.xMin(), 0.0f, 1.0f), x1 = std::clamp(r.xMax(), 0.0f, 1.0f);
    const float y0 = std::clamp(r.yMin(), 0.0f, 1.0f), y1 = std::clamp(r.yMax(), 0.0f, 1.0f);
    // Edges are rounded, not sizes, so neighbouring views meet without a gap or an overlap. On a
    // target 101 pixels wide, the halves 0 to 0.5 and 0.5 to 1 become pixels 0 to 51 and 51 to
    // 101, widths 51 and 50.
    const int px0 = static_cast<int>(std::lround(x0 * width)), px1 = static_cast<int>(std::lround(x1 * width));
    const int py0 = static_cast<int>(std::lround(y0 * height)), py1 = static_cast<int>(std::lround(y1 * height));
    return {px0, py0, px1 - px0, py1 - py0};
}

enum class Kind { Mesh, Sprite, Line, Text };

}  // namespace

// Reduces a material to the few settings the device understands, chosen from the shader's name,
// keywords, mode and tag. No material gives the default state, and a name not recognised here is
// drawn with SimpleLit. Time matters only to the pulsing shader.
MaterialState ResolveMaterial(const Material* m, double time) {
    MaterialState s;
    if (!m) return s;
    const std::string_view name = m->shader() ? std::string_view(m->shader()->name()) : std::string_view("Standard");
    s.queue = m->renderQueue();
    if (name == "Unlit/Color" || name == "Hidden/Internal-Colored" || name == "dwo/flash") {
        s.program = Program::UnlitColor;
    } else if (name == "Unlit/Texture") {
        s.program = Program::UnlitTexture;
    } else if (name == "Unlit/Transparent" || StartsWith(name, "Sprites/") || StartsWith(name, "UI/") ||
               StartsWith(name, "GUI/") || StartsWith(name, "Particles/")) {
        s.program = Program::Transparent;
        s.blend = true;
    } else {
        s.program = Program::SimpleLit;
        if (Contains(name, "Transparent")) s.blend = true;
    }
    // The standard shader's rendering modes, by keyword or by its mode value.
    const int mode = m->HasProperty("_Mode") ? static_cast<int>(m->GetFloat("_Mode")) : 0;
    // Mode 1 cuts out by alpha and does not itself ask for blending; modes 2 and above blend.
    if (m->IsKeywordEnabled("_ALPHABLEND_ON") || m->IsKeywordEnabled("_ALPHAPREMULTIPLY_ON") || mode >= 2)
        s.blend = true;
    if (m->IsKeywordEnabled("_ALPHATEST_ON") || mode == 1)
        s.alphaCutoff = m->HasProperty("_Cutoff") ? m->GetFloat("_Cutoff") : 0.5f;
    if (m->GetTag("RenderType") == "Transparent") s.blend = true;
    // Must follow the last test that can set blend. Taken earlier, a material blended by mode,
    // keyword or tag would still write depth and hide things drawn later behind it.
    s.depthWrite = !s.blend;

    Color c = m->GetColor("_Color");
    if (IsUnset(c)) c = m->GetColor("_TintColor");
    if (!IsUnset(c)) s.color = c;
    if (name == "dwo/flash" && m->GetFloat("_toggle") != 0.0f) {
        const float speed = m->HasProperty("_speed") && m->GetFloat("_speed") != 0 ? m->GetFloat("_speed") : 1.0f;
        // Maps the sine from -1..1 to a brightness of 0..1. At speed 1 the period is two seconds:
        // k is 0.5 at time 0, 1 at 0.5 s and 0 at 1.5 s. Alpha is left alone, so the colour goes
        // dark rather than see-through.
        const float k = 0.5f + 0.5f * static_cast<float>(std::sin(time * speed * 3.14159265358979));
        s.color = Color(s.color.r * k, s.color.g * k, s.color.b * k, s.color.a);
    }
    if (s.program != Program::UnlitColor) {
        if (auto t = m->mainTexture()) {
            // A bare pointer that does not keep the texture alive; ResolvedFor renews it on the
            // material's first use in a frame.
            s.texture = t.get();
            s.uvOffset = m->mainTextureOffset();
            s.uvScale = m->mainTextureScale();
        }
    }
    return s;
}

// One draw wanted by one camera. The pointers are borrowed and hold for that camera's pass only;
// kind decides which are set: text for texts, renderer for the others, and mesh, submesh and model
// for meshes alone.
struct SceneRenderer::Item {
    Kind kind = Kind::Mesh;
    Renderer* renderer = nullptr;
    const TextMesh* text = nullptr;
    const Mesh* mesh = nullptr;
    int submesh = 0;
    MaterialState material;
    int materialOrder = 0;  // first appearance of its material this frame
    int sortingOrder = 0;
    float depth = 0;  // distance in front of the camera
    Matrix4x4 model;  // meshes: the renderer's world matrix
};

namespace {

// Small opaque meshes that share a material are drawn together: one
// instanced draw per mesh and sub-mesh, so all the cars' bodies take one.
constexpr int kBatchVertexLimit = 1024;

// Compares exactly, because one set of draw parameters will serve both items. The queue is left
// out: it orders draws but is not among the parameters ParamsFor passes on.
bool SameState(const MaterialState& a, const MaterialState& b) {
    return a.program == b.program && a.blend == b.blend && a.depthWrite == b.depthWrite &&
           a.alphaCutoff == b.alphaCutoff && a.color.r == b.color.r && a.color.g == b.color.g &&
           a.color.b == b.color.b && a.color.a == b.color.a && a.texture == b.texture &&
           a.uvOffset.x == b.uvOffset.x && a.uvOffset.y == b.uvOffset.y && a.uvScale.x == b.uvScale.x &&
           a.uvScale.y == b.uvScale.y;
}

// Frame numbers shared by every scene renderer, so a renderer seen by one
// is never taken as seen by another's frame of the same number.
std::uint64_t g_drawnFrames = 0;

}  // namespace

SceneRenderer::SceneRenderer(GlDevice& device) : device_(device) {}
SceneRenderer::~SceneRenderer() = default;

SceneRenderer::Resolved& SceneRenderer::ResolvedFor(const Material* material, double time) {
    // Entries stay between frames (no allocation per frame) but are resolved
    // again on their first use in each frame: materials change, and a freed
    // material's address may come back as another one.
    Resolved& r = resolved_[material];
    if (r.frame != frame_) {
        r.state = ResolveMaterial(material, time);
        // Minus one means no mesh has used the material this frame. DrawCamera gives out the
        // number, so materials met only on sprites and lines take none.
        r.order = -1;
        r.frame = frame_;
        ++resolvedThisFrame_;
    }
    return r;
}

int SceneRenderer::AddOverlay(Overlay overlay, int order) {
    const int id = nextOverlay_++;
    overlays_.push_back({id, order, std::move(overlay)});
    // The new entry is last and the sort is stable, so overlays of equal order run in the order
    // they were added: orders 0, 5, 0 run as first, third, second.
    std::stable_sort(overlays_.begin(), overlays_.end(),
                     [](const OverlayEntry& a, const OverlayEntry& b) { return a.order < b.order; });
    return id;
}

void SceneRenderer::RemoveOverlay(int id) {
    std::erase_if(overlays_, [id](const OverlayEntry& e) { return e.id == id; });
}

void SceneRenderer::Render() {
    stats_ = {};
    frame_ = ++g_drawnFrames;
    meshMaterials_ = 0;
    // Materials come and go: the table is dropped when most of it is old.
    resolvedLastFrame_ = resolvedThisFrame_;
    resolvedThisFrame_ = 0;
    // With 100 materials resolved last frame, the table is dropped once it holds more than 456. It
    // has to happen before the first camera, since DrawCamera works with references into the
    // table.
    if (resolved_.size() > 2 * resolvedLastFrame_ + 256) resolved_.clear();
    // Leaving here skips SendVisibility too, so a frame that cannot be drawn does not report the
    // whole scene as out of view.
    if (!device_.ok() || !device_.context().MakeCurrent()) return;
    const double time = Time::GameTime();
    // The loop's kept lists, in the order a whole-scene search gives (draw
    // order among equals follows it); active objects only.
    Loop& loop = Loop::Current();
    renderers_.clear();
    for (Component* c : loop.TrackedInSceneOrder<Renderer>())
        if (c->IsAlive() && c->Owner()->ActiveInHierarchy()) renderers_.push_back(static_cast<Renderer*>(c));
    texts_.clear();
    for (Component* c : loop.TrackedInSceneOrder<TextMesh>())
        if (c->IsAlive() && c->Owner()->ActiveInHierarchy()) texts_.push_back(static_cast<TextMesh*>(c));
    std::vector<Camera*> cameras = Camera::allCameras();
    std::erase_if(cameras, [](Camera* c) { return !c->IsActiveAndEnabled(); });
    // Cameras that fill render textures go first, so the screen cameras
    // show this frame's pictures; each group by depth.
    std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) {
        const bool ta = a->targetTexture != nullptr, tb = b->targetTexture != nullptr;
        if (ta != tb) return ta;
        return a->depth < b->depth;
    });

    // Screen parts no camera covers stay black rather than last frame's.
    device_.BindTarget(nullptr);
    device_.Clear(true, Color::black, true);
    for (Camera* cam : cameras) DrawCamera(*cam, time);

    device_.BindTarget(nullptr);
    // Overlays may add or remove overlays; walk a copy.
    const auto overlays = overlays_;
    for (const auto& o : overlays) o.overlay(device_);
    // An overlay may have bound a target of its own, so the default one is put back before the
    // frame ends.
    device_.BindTarget(nullptr);
    device_.EndFrame();
    // Last, because the callbacks may destroy objects, and the pointers gathered above are not
    // used after this point.
    SendVisibility();
}

// Draws one camera's view. The order matters: the target gives the viewport its size, the viewport
// limits the clear, and the pixels are read back only after the last draw.
void SceneRenderer::DrawCamera(const Camera& cam, double time) {
    ++stats_.cameras;
    CameraView view;
    view.camera = &cam;
    if (RenderTexture* rt = cam.targetTexture.get()) {
        if (!rt->IsCreated()) rt->Create();
        view.target = &device_.TargetFor(*rt);
    }
    device_.BindTarget(view.target);
    view.viewport = ViewportOf(cam.rect, device_.targetWidth(), device_.targetHeight());
    // A camera whose rectangle lies wholly off the target ends here: x from 1.2 to 1.5 clamps to 1
    // and 1, a width of 0. It clears nothing and marks no renderer as seen.
    if (view.viewport.width <= 0 || view.viewport.height <= 0) return;
    device_.SetViewport(view.viewport);
    view.view = cam.worldToCameraMatrix();
    view.projection = cam.projectionMatrix();
    view.viewProjection = view.projection * view.view;

    // Clears stay inside the viewport, so cameras sharing a target keep each other's parts.
    // Clearing depth alone lets a camera draw over the picture of an earlier one without being
    // hidden by it.
    switch (cam.clearFlags) {
        case CameraClearFlags::Skybox:
        case CameraClearFlags::SolidColor: device_.Clear(true, cam.backgroundColor, true, view.viewport); break;
        case CameraClearFlags::Depth: device_.Clear(false, Color::black, true, view.viewport); break;
        case CameraClearFlags::Nothing: break;
    }

    const auto planes = FrustumPlanes(view.viewProjection);
    // The camera looks along negative z in view space, so a point 5 units ahead has z = -5 and
    // depth 5.
    auto depthOf = [&](const Vector3& p) { return -view.view.MultiplyPoint3x4(p).z; };
    std::vector<Item>& items = items_;
    items.clear();
    for (Renderer* r : renderers_) {
        if (!r->Enabled() || r->forceRenderingOff) continue;
        const SceneObject* owner = r->Owner();
        // The mask holds one bit per layer: layer 8 needs the bit worth 256. The & 31 keeps the
        // shift within the 32 bits.
        if (!owner || !((cam.cullingMask >> (owner->Layer() & 31)) & 1)) {
            ++stats_.culled;
            continue;
        }
        Item item;
        item.renderer = r;
        item.sortingOrder = r->sortingOrder;
        Bounds b;
        if (auto* line = detail::ComponentAs<LineRenderer>(r)) {
            // A single point makes no segment. This check also lets DrawItem take the last element
            // of its length table without testing for an empty line.
            if (line->positionCount() < 2) continue;
            item.kind = Kind::Line;
            const auto pts = line->WorldPositions();
            b = Bounds(pts.front(), Vector3::Zero());
            for (const auto& p : pts) b.Encapsulate(p);
            // The box around the points has no thickness, so it is padded by the line's width;
            // otherwise a line running just outside the view would be culled while its edge still
            // showed.
            b.Expand(std::max(std::abs(line->startWidth), std::abs(line->endWidth)) * line->widthMultiplier);
        } else if (auto* sprite = detail::ComponentAs<SpriteRenderer>(r)) {
            if (!sprite->sprite || !sprite->sprite->texture()) continue;
            item.kind = Kind::Sprite;
            b = r->bounds();
        } else if (auto* meshRenderer = detail::ComponentAs<MeshRenderer>(r)) {
            const MeshFilter* filter = meshRenderer->Filter();
            if (!filter || !filter->sharedMesh() || filter->sharedMesh()->vertexCount() == 0) continue;
            item.mesh = filter->sharedMesh().get();
            // One world matrix for the bounds and the draw.
            item.model = r->GetTransform()->LocalToWorldMatrix();
            b = Renderer::WorldBounds(item.mesh->bounds(), item.model);
        } else {
            continue;
        }
        if (!Intersects(planes, b)) {
            ++stats_.culled;
            continue;
        }
        // One camera is enough to make a renderer visible, including a camera that fills a render
        // texture.
        r->MarkSeen(frame_);
        item.depth = depthOf(b.center);
        const auto& mats = r->sharedMaterials();
        if (item.kind == Kind::Mesh) {
            const int count = std::max(1, item.mesh->subMeshCount());
            for (int i = 0; i < count; ++i) {
                // Sub-meshes beyond the material list share its last entry: three sub-meshes with
                // two materials use 0, 1, 1. An empty list gives null, which resolves to the
                // default state.
                const Material* m = mats.empty() ? nullptr : mats[std::min<std::size_t>(i, mats.size() - 1)].get();
                Resolved& resolved = ResolvedFor(m, time);
                // Numbered on first use in the frame and kept for later cameras. The number stands
                // for the material in the sort, which brings its meshes next to each other.
                if (resolved.order < 0) resolved.order = meshMaterials_++;
                Item& sub = items.emplace_back(item);
                sub.submesh = i;
                sub.material = resolved.state;
                sub.materialOrder = resolved.order;
            }
        } else {
            const Material* m = r->sharedMaterial().get();
            item.material = ResolvedFor(m, time).state;
            if (item.kind == Kind::Sprite) {
                // Sprites are always blended over what is behind them.
                item.material.blend = true;
                item.material.depthWrite = false;
                // Without a material the default queue would apply, so the sprite is moved to the
                // blended queue, where it is sorted back to front.
                if (!m) item.material.queue = RenderQueue::Transparent;
            } else if (!m) {
                item.material.program = Program::UnlitColor;
            }
            items.push_back(item);
        }
    }
    // Text items exist only when there is a drawer, so the draw loop below calls it without
    // testing again. Texts are not checked against the frustum and do not count as culled.
    if (textDrawer_) {
        for (TextMesh* t : texts_) {
            const SceneObject* owner = t->Owner();
            if (!t->Enabled() || !owner || !((cam.cullingMask >> (owner->Layer() & 31)) & 1)) continue;
            Item item;
            item.kind = Kind::Text;
            item.text = t;
            item.material.queue = RenderQueue::Transparent;
            item.depth = depthOf(t->GetTransform()->Position());
            items.push_back(item);
        }
    }
    // Opaque queues front to back (less overdraw), the rest back to front
    // within their sorting order.
    // Opaque queues by material (so they batch), then front to back; the
    // rest back to front within their sorting order.
    // Sorted by index (the items are large); equal items keep their order.
    order_.resize(items.size());
    for (std::uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
    std::stable_sort(order_.begin(), order_.end(), [&items](std::uint32_t ia, std::uint32_t ib) {
        const Item& a = items[ia];
        const Item& b = items[ib];
        if (a.material.queue != b.material.queue) return a.material.queue < b.material.queue;
        // Both items have the same queue at this point, so asking a alone answers for b as well
        // and the comparison stays consistent, as the sort requires.
        const bool transparent = a.material.queue > RenderQueue::AlphaTest;
        if (transparent && a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        if (!transparent && a.materialOrder != b.materialOrder) return a.materialOrder < b.materialOrder;
        return transparent ? a.depth > b.depth : a.depth < b.depth;
    });
    // Blended items are kept out because grouping by mesh would change their back-to-front order.
    // A mesh of 1024 vertices still qualifies; one of 1025 is drawn on its own by DrawItem.
    auto batchable = [](const Item& item) {
        return item.kind == Kind::Mesh && !item.material.blend && item.material.queue <= RenderQueue::AlphaTest &&
               item.mesh->vertexCount() <= kBatchVertexLimit;
    };
    for (std::size_t i = 0; i < order_.size();) {
        const Item& item = items[order_[i]];
        if (batchable(item)) {
            // Extends the run from i, which already qualifies, so j is at least i + 1 and the loop
            // always moves on. DrawInstanced does its own counting of items and batches.
            std::size_t j = i + 1;
            while (j < order_.size() && batchable(items[order_[j]]) &&
                   items[order_[j]].materialOrder == item.materialOrder && SameState(items[order_[j]].material, item.material))
                ++j;
            DrawInstanced(i, j, view);
            i = j;
            continue;
        }
        if (item.kind == Kind::Text) {
            textDrawer_(device_, *item.text, view);
            // The drawer may have changed the target or viewport. BindTarget sets the viewport to
            // the whole target, so the camera's own part has to be set after it.
            device_.BindTarget(view.target);
            device_.SetViewport(view.viewport);
        } else {
            DrawItem(item, view);
        }
        ++stats_.drawn;
        ++stats_.batches;
        ++i;
    }
    if (view.target && readBackRenderTextures) device_.ReadBack(*cam.targetTexture);
}

// Translates a material state and a view into device parameters. The model matrix stays identity
// for the caller to replace where it is needed, and a missing texture leaves name 0, which draws
// white. May upload a texture, so the context must be current.
DrawParams SceneRenderer::ParamsFor(const MaterialState& ms, const CameraView& view) {
    DrawParams p;
    p.program = ms.program;
    p.viewProjection = view.viewProjection;
    p.color = ms.color;
    p.blend = ms.blend;
    p.depthWrite = ms.depthWrite;
    p.alphaCutoff = ms.alphaCutoff;
    p.uvOffset = ms.uvOffset;
    p.uvScale = ms.uvScale;
    if (ms.texture) p.texture = device_.TextureFor(*ms.texture);
    return p;
}

// Draws the items order_[begin] up to but not including order_[end] with one call per mesh and
// sub-mesh. A run of meshes A, B, A becomes two groups, A with two matrices and B with one: three
// items drawn in two batches.
void SceneRenderer::DrawInstanced(std::size_t begin, std::size_t end, const CameraView& view) {
    // The run is opaque and writes depth, so drawing it mesh by mesh (in the
    // order each mesh first appears, each mesh's instances front to back)
    // shows what drawing it item by item shows.
    std::size_t used = 0;
    groupOf_.clear();
    for (std::size_t i = begin; i < end; ++i) {
        const Item& item = items_[order_[i]];
        const InstanceKey key{item.mesh, item.submesh};
        auto [at, fresh] = groupOf_.try_emplace(key, used);
        if (fresh) {
            // Groups are reused from run to run so their matrix arrays keep their memory. Only the
            // first `used` of them belong to this run; those after it hold old matrices and must
            // not be drawn.
            if (used == groups_.size()) groups_.emplace_back();
            groups_[used].key = key;
            groups_[used].models.clear();
            ++used;
        }
        groups_[at->second].models.push_back(item.model);
        ++stats_.drawn;
    }
    // The first item's material speaks for the run, which holds because DrawCamera let in only
    // items with the same state.
    const DrawParams p = ParamsFor(items_[order_[begin]].material, view);
    for (std::size_t g = 0; g < used; ++g) {
        device_.DrawMesh(*groups_[g].key.mesh, groups_[g].key.submesh, groups_[g].models, p);
        ++stats_.batches;
    }
}

// Draws one item that was not batched. A mesh goes out as a single instance from its kept buffers;
// sprites and lines are built as triangles in the shared vertex arrays and sent at the end. Texts
// do not come here.
void SceneRenderer::DrawItem(const Item& item, const CameraView& view) {
    DrawParams p = ParamsFor(item.material, view);
    vertices_.clear();
    indices_.clear();

    if (item.kind == Kind::Mesh) {
        device_.DrawMesh(*item.mesh, item.submesh, std::span(&item.model, 1), p);
        return;
    } else if (item.kind == Kind::Sprite) {
        const auto* sr = static_cast<const SpriteRenderer*>(item.renderer);
        const Sprite& sprite = *sr->sprite;
        const Texture2D& tex = *sprite.texture();
        p.model = sr->GetTransform()->LocalToWorldMatrix();
        // The sprite's own texture replaces the material's. The offset and scale are reset below
        // because the corners get texture coordinates worked out from the sprite's rectangle.
        p.texture = device_.TextureFor(tex);
        if (p.program == Program::UnlitColor || p.program == Program::SimpleLit) p.program = Program::Transparent;
        p.uvOffset = {0, 0};
        p.uvScale = {1, 1};
        const Rect& r = sprite.rect();
        const float ppu = sprite.pixelsPerUnit();
        // The pivot is in pixels from the rectangle's corner and becomes the local origin. A width
        // of 100 with pivot 25 at 100 pixels per unit runs from -0.25 to 0.75.
        float x0 = -sprite.pivot().x / ppu, x1 = (r.width - sprite.pivot().x) / ppu;
        float y0 = -sprite.pivot().y / ppu, y1 = (r.height - sprite.pivot().y) / ppu;
        if (sr->drawMode != SpriteDrawMode::Simple) {
            x0 = -sr->size.x * 0.5f, x1 = sr->size.x * 0.5f, y0 = -sr->size.y * 0.5f, y1 = sr->size.y * 0.5f;
        }
        // Mirrors about the pivot: both edges are negated, then swapped so x0 stays the smaller.
        // -0.25..0.75 becomes -0.75..0.25. The texture coordinates are swapped further down, so
        // the picture turns over while the corner order stays the same.
        if (sr->flipX) std::swap(x0 = -x0, x1 = -x1);
        if (sr->flipY) std::swap(y0 = -y0, y1 = -y1);
        float u0 = r.x / tex.width(), u1 = (r.x + r.width) / tex.width();
        float v0 = r.y / tex.height(), v1 = (r.y + r.height) / tex.height();
        if (sr->flipX) std::swap(u0, u1);
        if (sr->flipY) std::swap(v0, v1);
        const Color c = sr->color;
        vertices_ = {{{x0, y0, 0}, {0, 0, -1}, {u0, v0}, c},
                     {{x1, y0, 0}, {0, 0, -1}, {u1, v0}, c},
                     {{x1, y1, 0}, {0, 0, -1}, {u1, v1}, c},
                     {{x0, y1, 0}, {0, 0, -1}, {u0, v1}, c}};
        indices_ = {0, 1, 2, 0, 2, 3};
    } else if (item.kind == Kind::Line) {
        const auto* line = static_cast<const LineRenderer*>(item.renderer);
        std::vector<Vector3> pts = line->WorldPositions();
        // The closing segment is made by repeating the first point, so a loop of three points has
        // n = 4 from here on.
        if (line->loop && pts.size() > 2) pts.push_back(pts.front());
        const std::size_t n = pts.size();
        std::vector<float> along(n, 0.0f);
        for (std::size_t i = 1; i < n; ++i) along[i] = along[i - 1] + (pts[i] - pts[i - 1]).Magnitude();
        // If the points all coincide the length is 0; dividing by 1 instead keeps t at 0 rather
        // than not-a-number.
        const float total = along.back() > 0 ? along.back() : 1.0f;
        const Transform* camT = view.camera->GetTransform();
        const Vector3 eye = camT ? camT->Position() : Vector3::Zero();
        const Vector3 forward = camT ? camT->Forward() : Vector3::Forward();
        for (std::size_t i = 0; i < n; ++i) {
            // Mitred joins: the tangent halves the corner and the offset grows
            // so both segments keep their width (capped for hairpins).
            const bool closed = line->loop && n > 3;
            // In a closed loop the first and last entries are the same point, so the neighbour
            // lookup steps over the copy. For A, B, C, A, index 0 has C before it and index 3 has
            // B after it, which gives both ends the same tangent and a joined seam.
            const Vector3 prev = i > 0 ? pts[i - 1] : (closed ? pts[n - 2] : pts[i]);
            const Vector3 next = i + 1 < n ? pts[i + 1] : (closed ? pts[1] : pts[i]);
            auto unit = [](const Vector3& v) { return v.Magnitude() < 1e-6f ? Vector3::Zero() : v.Normalized(); };
            const Vector3 d1 = unit(pts[i] - prev), d2 = unit(next - pts[i]);
            Vector3 tangent = unit(d1 + d2);
            // unit gives length 0 or 1, so 0.5 tells them apart. The sum vanishes when the line
            // doubles straight back or points repeat; then the incoming direction is used, or else
            // the outgoing one, or else a fixed axis.
            if (tangent.Magnitude() < 0.5f) tangent = d1.Magnitude() > 0.5f ? d1 : (d2.Magnitude() > 0.5f ? d2 : Vector3::Right());
            // Sight lines are parallel in an orthographic view, so one direction serves all
            // points; in perspective each point has its own.
            const Vector3 toEye = view.camera->orthographic ? forward * -1.0f : eye - pts[i];
            // The cross product lies across both the line and the sight line, which turns the
            // ribbon's flat side to the camera. It vanishes where the line runs straight at the
            // eye, hence the two fallbacks.
            auto sideOf = [&](const Vector3& dir) {
                Vector3 v = Vector3::Cross(dir, toEye);
                if (v.Magnitude() < 1e-6f) v = Vector3::Cross(dir, Vector3::Up());
                if (v.Magnitude() < 1e-6f) v = Vector3::Right();
                return v.Normalized();
            };
            Vector3 side = sideOf(tangent);
            const Vector3 segment = d1.Magnitude() > 0.5f ? d1 : tangent;
            const float cosine = std::abs(Vector3::Dot(side, sideOf(segment)));
            const float t = along[i] / total;
            // At a right-angled corner the cosine is about 0.71, so a half width of 0.5 grows to
            // about 0.71. The floor of 0.35 stops the growth at about 2.9 times, where a sharp
            // turn would otherwise throw out a long spike.
            side = side * (line->WidthAt(t) * 0.5f / std::max(cosine, 0.35f));
            const Color c = line->ColorAt(t);
            vertices_.push_back({pts[i] - side, {0, 0, 0}, {t, 0}, c});
            vertices_.push_back({pts[i] + side, {0, 0, 0}, {t, 1}, c});
            if (i + 1 < n) {
                // Point i owns vertices 2i and 2i + 1. The segment after point 1 uses triangles 2,
                // 3, 5 and 2, 5, 4; the last point starts no segment.
                const auto k = static_cast<std::uint32_t>(2 * i);
                indices_.insert(indices_.end(), {k, k + 1, k + 3, k, k + 3, k + 2});
            }
        }
        if (p.program == Program::SimpleLit) p.program = p.texture ? Program::UnlitTexture : Program::UnlitColor;
        // A line can fade by its own colours under an opaque material, so blending is switched on
        // here, and depth writes go off with it.
        if (!p.blend && (line->startColor.a < 1.0f || line->endColor.a < 1.0f || p.color.a < 1.0f)) {
            p.blend = true;
            p.depthWrite = false;
        }
    }
    device_.DrawTriangles(vertices_, indices_, p);
}

// Compares this frame's marks with each renderer's kept flag and reports only the changes. The
// flags are all updated before the first callback runs, so a callback that asks about another
// renderer gets this frame's answer.
void SceneRenderer::SendVisibility() {
    // Every renderer, including those on inactive objects: a renderer that
    // was switched off or hidden has left the view too.
    // Nothing is called back until the walk is over, so the kept list is walked as it stands.
    std::vector<Handle<SceneObject>> appeared, left;
    for (Component* c : Loop::Current().TrackedInSceneOrder<Renderer>()) {
        if (!c->IsAlive()) continue;
        auto* r = static_cast<Renderer*>(c);
        const bool now = r->SeenIn(frame_);
        if (now == r->isVisible()) continue;
        r->SetVisible(now);
        (now ? appeared : left).emplace_back(r->Owner());
    }
    auto send = [](const std::vector<Handle<SceneObject>>& owners, bool visible) {
        for (const auto& h : owners) {
            SceneObject* o = h.Get();
            if (!o) continue;
            for (Component* c : o->GetComponents()) {  // a copy: a callback may add or remove components
                if (visible) c->OnBecameVisible();
                else c->OnBecameInvisible();
            }
        }
    };
    send(left, false);
    send(appeared, true);
}

}  // namespace engine::gl
