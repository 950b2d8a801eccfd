/*
 * Builds glyph quads for one text mesh in layout units and draws them with one call per atlas
 * page. The layout comes from a cache that outlives the call, and the object's matrix times a
 * uniform scale takes it to world space. The vertex lists are local, so nothing is batched between
 * meshes.
 */
#include "engine/gl/ui/TextMeshDrawer.h"

#include <map>
#include <utility>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/render/TextMesh.h"
#include "engine/text/Font.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextLayoutCache.h"
#include "engine/text/TextMeshLayout.h"

namespace engine::gl {

void DrawTextMesh(GlDevice& device, const TextMesh& mesh, const CameraView& view) {
    if (mesh.text.empty() || !mesh.GetTransform()) return;
    const float k = text::TextMeshLayout::UnitScale(mesh);
    auto font = text::Font::Default();
    // A zero scale would draw nothing and would also divide by zero below.
    if (!font || k == 0) return;
    text::GlyphAtlas& atlas = text::TextMeshLayout::SharedAtlas();
    // Unchanged labels are shaped once, not once per camera and frame.
    static text::TextLayoutCache cache;
    const text::TextLayout& layout = cache.Get(mesh.text, text::TextMeshLayout::SettingsFor(mesh), *font, atlas);
    if (layout.quads.empty()) return;
    // One draw binds one texture, so quads are grouped by page, in ascending page order.
    std::map<int, std::pair<std::vector<Vertex>, std::vector<std::uint32_t>>> pages;
    // The model matrix multiplies z by k again, so the offset ends up as offsetZ in local units.
    const float z = mesh.offsetZ / k;
    for (const text::GlyphQuad& q : layout.quads) {
        auto& [v, idx] = pages[q.page];
        const auto base = static_cast<std::uint32_t>(v.size());
        const Rect& r = q.rect;
        const Rect& uv = q.uv;
        v.push_back({{r.xMin(), r.yMin(), z}, {0, 0, -1}, {uv.xMin(), uv.yMin()}, q.color});
        v.push_back({{r.xMin(), r.yMax(), z}, {0, 0, -1}, {uv.xMin(), uv.yMax()}, q.color});
        v.push_back({{r.xMax(), r.yMax(), z}, {0, 0, -1}, {uv.xMax(), uv.yMax()}, q.color});
        v.push_back({{r.xMax(), r.yMin(), z}, {0, 0, -1}, {uv.xMax(), uv.yMin()}, q.color});
        for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(base + k);
    }
    DrawParams p;
    p.program = Program::Transparent;
    p.model = mesh.GetTransform()->LocalToWorldMatrix() * Matrix4x4::Scale(Vector3(k, k, k));
    p.viewProjection = view.viewProjection;
    p.blend = true;
    p.depthTest = true;
    p.depthWrite = false;
    for (auto& [page, m] : pages) {
        auto tex = atlas.pageTexture(page);
        // A page without a texture is skipped; the other pages still draw.
        if (!tex) continue;
        p.texture = device.TextureFor(*tex);
        device.DrawTriangles(m.first, m.second, p);
    }
}

}  // namespace engine::gl
