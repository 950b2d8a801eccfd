/*
 * Sizes and places the rectangle of a root canvas and answers questions about canvas nesting.
 * Refresh lets the scaler set the scale factor first, because the rectangle's size and scale both
 * derive from it, and then handles the overlay or the camera case. ForceUpdateCanvases runs
 * Refresh over the current loop's canvases. Root status and the scaler are kept together with the
 * structure version they were found at, so a search runs again once that version moves on.
 */
#include "engine/ui/Canvas.h"

#include <bit>
#include <cstdint>

#include "engine/app/Screen.h"
#include "engine/core/FieldIo.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiHooks.h"

namespace engine {

void Canvas::SetScaleFactor(float f) {
    // Zero, negative and NaN factors are dropped and the old one stays, since Refresh divides by
    // it.
    if (f > 0.0f) scaleFactor_ = f;
}

bool Canvas::isRootCanvas() const {
    const std::uint64_t version = SceneObject::StructureVersion();
    if (rootAt_ == version) return rootCached_;
    SceneObject* o = Owner();
    // The search starts at the parent so that this canvas cannot find itself. A canvas without an
    // owner or a parent counts as root.
    rootCached_ = !o || !o->Parent() || !o->Parent()->GetComponentInParent<Canvas>();
    rootAt_ = version;
    return rootCached_;
}

Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    // There is no early exit: each canvas met on the way up replaces the last, so the topmost
    // wins. With none above, the result is this canvas.
    for (SceneObject* o = Owner() ? Owner()->Parent() : nullptr; o; o = o->Parent())
        if (auto* c = o->GetComponent<Canvas>()) root = c;
    return root;
}

int Canvas::EffectiveSortingOrder() const {
    if (isRootCanvas() || overrideSorting) return sortingOrder;
    // A canvas without an owner counts as root and has returned above, so Owner() needs no check.
    // The recursion below climbs past canvases that do not override until it meets one that does,
    // or the root.
    SceneObject* p = Owner()->Parent();
    Canvas* up = p ? p->GetComponentInParent<Canvas>() : nullptr;
    return up ? up->EffectiveSortingOrder() : sortingOrder;
}

RectTransform* Canvas::rectTransform() const {
    return Owner() ? detail::ComponentAs<RectTransform>(Owner()->GetTransform()) : nullptr;
}

CanvasScaler* Canvas::Scaler() const {
    const std::uint64_t version = SceneObject::StructureVersion();
    if (scalerAt_ != version) {
        scaler_ = GetComponent<CanvasScaler>();
        scalerAt_ = version;
    }
    return scaler_;
}

void Canvas::Awake() {
    if (Owner() && !rectTransform()) Owner()->AddComponent<RectTransform>();
    ui::EnsureFrameHooks();
}

void Canvas::OnEnable() { Refresh(); }

namespace {
bool SameBits(Vector2 a, Vector2 b) {
    // Comparing bits makes a NaN equal to itself, so it does not trigger a setter on every
    // refresh; 0 and -0 count as different, which costs one extra set.
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
// Setters run only for a value that differs: each one re-lays the rectangle.
void Place(RectTransform* rt, Vector2 size, float scale) {
    if (!SameBits(rt->anchorMin(), {0, 0})) rt->SetAnchorMin({0, 0});
    if (!SameBits(rt->anchorMax(), {0, 0})) rt->SetAnchorMax({0, 0});
    if (!SameBits(rt->pivot(), {0.5f, 0.5f})) rt->SetPivot({0.5f, 0.5f});
    if (!SameBits(rt->sizeDelta(), size)) rt->SetSizeDelta(size);
    rt->ScaleLocally({scale, scale, scale});
}
}  // namespace

void Canvas::Refresh() {
    if (!isRootCanvas()) return;
    if (CanvasScaler* s = Scaler(); s && s->Enabled()) s->UpdateCanvas();
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Camera* cam = worldCamera.Get();
    // Read after the scaler has run; taken earlier, it would be the previous refresh's factor.
    const float s = scaleFactor_;
    if (renderMode == RenderMode::WorldSpace) return;
    if (renderMode == RenderMode::ScreenSpaceOverlay || !cam) {
        const float w = static_cast<float>(Screen::width());
        const float h = static_cast<float>(Screen::height());
        // A 1920x1080 screen at factor 2 gives a 960x540 rectangle scaled by 2, with its centre
        // pivot at (960, 540), so world units equal screen pixels.
        Place(rt, {w / s, h / s}, s);
        rt->PlaceInWorld({w / 2.0f, h / 2.0f, 0.0f}, Quaternion::Identity());
        return;
    }
    // Camera canvas: a plane `planeDistance` in front of the camera that
    // exactly fills its view, one canvas unit being 1/scaleFactor pixels.
    const Rect px = cam->pixelRect();
    // Height of the camera's view at the plane, in world units. In perspective with a 60 degree
    // field of view and distance 100 it is 2 * 100 * tan(30) = about 115.5.
    const float viewHeight = cam->orthographic
                                 ? 2.0f * cam->orthographicSize
                                 : 2.0f * planeDistance * Mathf::Tan(cam->fieldOfView * 0.5f * Mathf::Deg2Rad);
    // World units per canvas unit. With 115.5 units over 1080 pixels and factor 2, it is about
    // 0.214; the 540 canvas units of height then span the 115.5 again. A view without height falls
    // back to 1 to avoid dividing by zero.
    const float unit = px.height > 0 ? viewHeight / px.height * s : 1.0f;
    Transform* ct = cam->GetTransform();
    Place(rt, {px.width / s, px.height / s}, unit);
    rt->PlaceInWorld(ct->Position() + ct->Forward() * planeDistance, ct->Rotation());
}

void Canvas::ForceUpdateCanvases() {
    Loop* loop = Loop::CurrentOrNull();
    if (!loop) return;
    Loop::Guard guard(*loop);
    // Canvases are independent of one another: the kept list's order will do.
    // The list holds live canvases only (a destroyed one is a null slot).
    const auto& all = loop->Tracked<Canvas>();
    constexpr std::size_t kAhead = 4;  // thousands of canvases: fetch the next ones' memory early
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i + kAhead < all.size() && all[i + kAhead]) {
            const char* next = reinterpret_cast<const char*>(all[i + kAhead]);
            __builtin_prefetch(next);
            // Aims past the Component base, toward the fields Canvas adds, which may sit on
            // another cache line.
            __builtin_prefetch(next + sizeof(Component));
        }
        auto* c = static_cast<Canvas*>(all[i]);
        // A world-space canvas places nothing and its scaler leaves it alone:
        // its refresh has no work.
        if (!c || c->renderMode == RenderMode::WorldSpace || !c->Enabled()) continue;
        SceneObject* o = c->Owner();
        if (!o || !o->ActiveInHierarchy()) continue;
        c->Refresh();
    }
}

std::vector<Canvas*> Canvas::RootCanvases() {
    std::vector<Canvas*> out;
    Loop* loop = Loop::CurrentOrNull();
    if (!loop) return out;
    for (Component* k : loop->TrackedInSceneOrder<Canvas>()) {
        auto* c = static_cast<Canvas*>(k);
        SceneObject* o = c->Owner();
        if (c->Enabled() && c->IsAlive() && o && o->ActiveInHierarchy() && c->isRootCanvas()) out.push_back(c);
    }
    return out;
}

void Canvas::Fields(FieldIo& io) {
    int mode = static_cast<int>(renderMode);
    io("renderMode", mode);
    // The enum passes through an int that is copied back, so a value changed by io reaches
    // renderMode and an untouched one leaves it as it was.
    renderMode = static_cast<RenderMode>(mode);
    io("worldCamera", worldCamera);
    io("planeDistance", planeDistance);
    io("sortingOrder", sortingOrder);
    io("overrideSorting", overrideSorting);
    io("referencePixelsPerUnit", referencePixelsPerUnit);
}

}  // namespace engine
