#include "engine/gl/ui/UiRenderer.h"

#include "engine/gl/SceneRenderer.h"
#include "engine/gl/ui/TextMeshDrawer.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/app/Screen.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/text/Font.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextLayout.h"
#include "engine/text/TextMeshLayout.h"
#include "engine/ui/Canvas.h"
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

void Quad(Verts& v, Indices& idx, const Rect& r, const Rect& uv, const Color& c) {
    const auto base = static_cast<std::uint32_t>(v.size());
    v.push_back({{r.xMin(), r.yMin(), 0}, {0, 0, -1}, {uv.xMin(), uv.yMin()}, c});
    v.push_back({{r.xMin(), r.yMax(), 0}, {0, 0, -1}, {uv.xMin(), uv.yMax()}, c});
    v.push_back({{r.xMax(), r.yMax(), 0}, {0, 0, -1}, {uv.xMax(), uv.yMax()}, c});
    v.push_back({{r.xMax(), r.yMin(), 0}, {0, 0, -1}, {uv.xMax(), uv.yMin()}, c});
    for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(base + k);
}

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
    const float us[4] = {uv.xMin(), uv.xMin() + uv.width * (sw > 0 ? b.x / sw : 0),
                         uv.xMax() - uv.width * (sw > 0 ? b.z / sw : 0), uv.xMax()};
    const float vs[4] = {uv.yMin(), uv.yMin() + uv.height * (sh > 0 ? b.y / sh : 0),
                         uv.yMax() - uv.height * (sh > 0 ? b.w / sh : 0), uv.yMax()};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            if (x == 1 && y == 1 && !center) continue;
            if (xs[x + 1] <= xs[x] || ys[y + 1] <= ys[y]) continue;
            Quad(v, idx, Rect::MinMaxRect(xs[x], ys[y], xs[x + 1], ys[y + 1]),
                 Rect::MinMaxRect(us[x], vs[y], us[x + 1], vs[y + 1]), c);
        }
}

// The point where a ray from `o` at `deg` (0 = +x, counter-clockwise) leaves r.
Vector2 OnEdge(const Rect& r, Vector2 o, float deg) {
    const float a = deg * Mathf::Deg2Rad;
    const float dx = std::cos(a), dy = std::sin(a);
    float t = 1e30f;
    if (dx > 1e-6f) t = std::min(t, (r.xMax() - o.x) / dx);
    if (dx < -1e-6f) t = std::min(t, (r.xMin() - o.x) / dx);
    if (dy > 1e-6f) t = std::min(t, (r.yMax() - o.y) / dy);
    if (dy < -1e-6f) t = std::min(t, (r.yMin() - o.y) / dy);
    if (t > 1e29f || t < 0) t = 0;
    return {o.x + dx * t, o.y + dy * t};
}

void Filled(Verts& v, Indices& idx, const Image& img, const Rect& r, const Rect& uv, const Color& c) {
    const float amount = img.fillAmount();
    if (amount <= 0) return;
    auto uvAt = [&](Vector2 p) {
        const float fx = r.width != 0 ? (p.x - r.x) / r.width : 0, fy = r.height != 0 ? (p.y - r.y) / r.height : 0;
        return Vector2{uv.x + uv.width * fx, uv.y + uv.height * fy};
    };
    using M = Image::FillMethod;
    if (img.fillMethod == M::Horizontal || img.fillMethod == M::Vertical) {
        Rect part = r, pu = uv;
        if (img.fillMethod == M::Horizontal) {
            const float w = r.width * amount;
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
            const float lows[4] = {0, 270, 180, 90};
            o = mids[origin];
            low = lows[origin];
            sweep = 180;
        } else {
            const Vector2 corners[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()},
                                        {r.xMax(), r.yMin()}};  // bottom-left, top-left, top-right, bottom-right
            const float lows[4] = {0, 270, 180, 90};
            o = corners[origin];
            low = lows[origin];
            sweep = 90;
        }
        start = img.fillClockwise ? low + sweep : low;
    }
    const int steps = std::max(2, static_cast<int>(std::ceil(sweep * amount / 6.0f)));
    const auto base = static_cast<std::uint32_t>(v.size());
    v.push_back({{o.x, o.y, 0}, {0, 0, -1}, uvAt(o), c});
    for (int k = 0; k <= steps; ++k) {
        const float deg = start + dir * sweep * amount * static_cast<float>(k) / static_cast<float>(steps);
        const Vector2 p = OnEdge(r, o, deg);
        v.push_back({{p.x, p.y, 0}, {0, 0, -1}, uvAt(p), c});
        if (k > 0) {
            idx.push_back(base);
            idx.push_back(base + static_cast<std::uint32_t>(k));
            idx.push_back(base + static_cast<std::uint32_t>(k) + 1);
        }
    }
}

std::optional<PixelRect> Intersect(const std::optional<PixelRect>& a, const PixelRect& b) {
    if (!a) return b;
    const int x0 = std::max(a->x, b.x), y0 = std::max(a->y, b.y);
    const int x1 = std::min(a->x + a->width, b.x + b.width), y1 = std::min(a->y + a->height, b.y + b.height);
    return PixelRect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

PixelRect ToPixels(const Rect& r) {
    const int x0 = static_cast<int>(std::floor(r.xMin() + 0.5f)), y0 = static_cast<int>(std::floor(r.yMin() + 0.5f));
    const int x1 = static_cast<int>(std::floor(r.xMax() + 0.5f)), y1 = static_cast<int>(std::floor(r.yMax() + 0.5f));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

TextAnchor Anchor(const Text& t) { return t.alignment; }

}  // namespace

int UiRenderer::Install(SceneRenderer& renderer, int order) {
    auto ui = std::make_shared<UiRenderer>();
    renderer.SetTextMeshDrawer(DrawTextMesh);
    return renderer.AddOverlay([ui](GlDevice& device) { ui->Draw(device); }, order);
}

UiRenderer::UiRenderer(std::shared_ptr<const text::Font> font, text::GlyphAtlas* atlas)
    : font_(std::move(font)), atlas_(atlas ? atlas : &text::TextMeshLayout::SharedAtlas()) {}

void UiRenderer::Draw(GlDevice& device) {
    stats_ = {};
    // The frame's canvases were refreshed when it began; what moved since
    // (cameras, the screen, a car carrying an overlay canvas) is placed again
    // here, for the roots only: nested and world-space canvases have nothing to place.
    std::vector<Canvas*> roots = Canvas::RootCanvases();
    for (Canvas* c : roots)
        if (c->renderMode != RenderMode::WorldSpace || c->GetComponent<CanvasScaler>()) c->Refresh();
    auto overlay = [](const Canvas* c) {
        return c->renderMode == RenderMode::ScreenSpaceOverlay ||
               (c->renderMode == RenderMode::ScreenSpaceCamera && !c->worldCamera.Get());
    };
    std::stable_sort(roots.begin(), roots.end(), [&](const Canvas* a, const Canvas* b) {
        if (overlay(a) != overlay(b)) return !overlay(a);
        return a->sortingOrder < b->sortingOrder;
    });
    for (Canvas* c : roots) DrawCanvas(device, *c);
}

void UiRenderer::DrawCanvas(GlDevice& device, Canvas& canvas) {
    Pass pass;
    pass.device = &device;
    pass.pixelsPerUnit = canvas.scaleFactor() > 0 ? canvas.scaleFactor() : 1.0f;
    const int w = Screen::width(), h = Screen::height();
    const bool overlay = canvas.renderMode == RenderMode::ScreenSpaceOverlay ||
                         (canvas.renderMode == RenderMode::ScreenSpaceCamera && !canvas.worldCamera.Get());
    if (overlay) {
        device.SetViewport({0, 0, device.targetWidth(), device.targetHeight()});
        // Overlay world units are screen pixels; a deep z range keeps raised elements in view.
        pass.viewProjection = Matrix4x4::Ortho(0, static_cast<float>(std::max(1, w)), 0,
                                               static_cast<float>(std::max(1, h)), -100000.0f, 100000.0f);
    } else {
        Camera* cam = canvas.worldCamera.Get();
        if (!cam) cam = Camera::main();
        if (!cam) return;
        pass.camera = cam;
        const Rect px = cam->pixelRect();
        device.SetViewport(ToPixels(px));
        pass.viewProjection = cam->projectionMatrix() * cam->worldToCameraMatrix();
    }
    Visit(pass, canvas.Owner(), std::nullopt);
}

void UiRenderer::Visit(Pass& pass, SceneObject* object, std::optional<PixelRect> clip) {
    if (!object || !object->ActiveInHierarchy()) return;
    DrawGraphics(pass, object, clip);
    auto* rt = detail::ComponentAs<RectTransform>(object->GetTransform());
    const auto* rectMask = object->GetComponent<RectMask2D>();
    const auto* mask = object->GetComponent<Mask>();
    if (rt && ((rectMask && rectMask->Enabled()) || (mask && mask->Enabled()))) {
        clip = Intersect(clip, ToPixels(rt->ScreenRect()));
        if (clip->width == 0 || clip->height == 0) return;
    }
    for (int i = 0; i < object->ChildCount(); ++i) Visit(pass, object->Child(i), clip);
}

void UiRenderer::DrawGraphics(Pass& pass, SceneObject* object, const std::optional<PixelRect>& clip) {
    const auto* mask = object->GetComponent<Mask>();
    const bool hideOwn = mask && mask->Enabled() && !mask->showMaskGraphic;
    for (Graphic* g : object->GetComponents<Graphic>()) {
        if (!g->IsActiveAndEnabled() || hideOwn) continue;
        RectTransform* rt = g->rectTransform();
        if (!rt) continue;
        const float alpha = g->EffectiveAlpha();
        if (alpha <= 0.0f) continue;
        Color color = g->color;
        color.a = alpha;
        Verts v;
        Indices idx;
        if (auto* img = detail::ComponentAs<Image>(g)) {
            const Sprite* s = img->overrideSprite().get();
            const Rect uv = SpriteUv(s);
            const Rect r = img->DrawnRect();
            if (s && img->type == Image::Type::Sliced && s->border() != Vector4::Zero())
                Sliced(v, idx, r, uv, *s, img->pixelsPerUnit(), img->fillCenter, color);
            else if (img->type == Image::Type::Filled)
                Filled(v, idx, *img, r, uv, color);
            else
                Quad(v, idx, r, uv, color);
            const unsigned tex = s && s->texture() ? pass.device->TextureFor(*s->texture()) : pass.device->WhiteTexture();
            Submit(pass, object, v, idx, tex, clip);
        } else if (auto* raw = detail::ComponentAs<RawImage>(g)) {
            Quad(v, idx, rt->rect(), raw->uvRect, color);
            const unsigned tex = raw->texture ? pass.device->TextureFor(*raw->texture) : pass.device->WhiteTexture();
            Submit(pass, object, v, idx, tex, clip);
        } else if (auto* t = detail::ComponentAs<Text>(g)) {
            if (!font_) font_ = text::Font::Default();
            if (!font_ || t->text.empty()) continue;
            const Rect r = rt->rect();
            text::TextLayoutSettings s;
            s.fontSize = static_cast<float>(t->fontSize);
            s.lineSpacing = t->lineSpacing;
            s.richText = t->supportRichText;
            s.anchor = Anchor(*t);
            s.wrap = t->horizontalOverflow == HorizontalWrapMode::Wrap;
            s.truncate = t->verticalOverflow == VerticalWrapMode::Truncate;
            s.extents = r.size();
            s.color = color;
            s.style = t->fontStyle;
            s.pixelsPerUnit = pass.pixelsPerUnit;
            const text::TextLayout& layout = layouts_.Get(t->text, s, *font_, *atlas_);
            std::map<int, std::pair<Verts, Indices>> pages;
            for (const text::GlyphQuad& q : layout.quads) {
                auto& [pv, pi] = pages[q.page];
                Quad(pv, pi, Rect(q.rect.x + r.xMin(), q.rect.y + r.yMax(), q.rect.width, q.rect.height), q.uv,
                     q.color);
            }
            stats_.glyphs += static_cast<int>(layout.quads.size());
            for (auto& [page, mesh] : pages) {
                auto tex = atlas_->pageTexture(page);
                if (tex) Submit(pass, object, mesh.first, mesh.second, pass.device->TextureFor(*tex), clip);
            }
        }
    }
}

void UiRenderer::Submit(Pass& pass, SceneObject* object, const Verts& vertices, const Indices& indices,
                        unsigned texture, const std::optional<PixelRect>& clip) {
    if (vertices.empty() || indices.empty()) return;
    if (clip && (clip->width == 0 || clip->height == 0)) {
        ++stats_.clipped;
        return;
    }
    DrawParams p;
    p.program = Program::Ui;
    p.model = object->GetTransform()->LocalToWorldMatrix();
    p.viewProjection = pass.viewProjection;
    p.texture = texture;
    p.blend = true;
    p.depthTest = false;
    p.depthWrite = false;
    p.scissor = clip;
    pass.device->DrawTriangles(vertices, indices, p);
    ++stats_.graphics;
}

}  // namespace engine::gl
