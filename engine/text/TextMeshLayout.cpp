/*
 * Lays out a TextMesh by translating its fields to TextLayoutSettings, running TextLayout::Build
 * in font-size units, and scaling the resulting geometry to world units. Wrapping and truncation
 * are off, so the zero extents only serve as the anchor point.
 */
#include "engine/text/TextMeshLayout.h"

#include "engine/text/Font.h"
#include "engine/text/GlyphAtlas.h"

namespace engine::text {

GlyphAtlas& TextMeshLayout::SharedAtlas() {
    // Constructed on the first call and shared by all later ones.
    static GlyphAtlas atlas(512, 2048);
    return atlas;
}

TextLayout TextMeshLayout::Build(const TextMesh& mesh) {
    auto font = Font::Default();
    if (!font) return {};
    return Build(mesh, *font, SharedAtlas());
}

TextLayoutSettings TextMeshLayout::SettingsFor(const TextMesh& mesh) {
    // Laid out at the raster size, then scaled to world units, so <size>
    // tags keep their proportion to the text's own size.
    const float em = static_cast<float>(mesh.fontSize > 0 ? mesh.fontSize : 10);
    TextLayoutSettings s;
    s.fontSize = em;
    s.lineSpacing = mesh.lineSpacing;
    s.richText = mesh.richText;
    s.anchor = mesh.anchor;
    s.alignment = mesh.alignment;
    s.wrap = false;
    s.truncate = false;
    s.color = mesh.color;
    s.style = mesh.fontStyle;
    // Makes em times pixelsPerUnit equal kRasterSize: font size 20 gives 2.4, hence 48 pixels. A
    // size tag of 40 in that text is rasterised at 96.
    s.pixelsPerUnit = static_cast<float>(kRasterSize) / em;
    return s;
}

float TextMeshLayout::UnitScale(const TextMesh& mesh) { return mesh.characterSize / 10.0f; }

TextLayout TextMeshLayout::Build(const TextMesh& mesh, const Font& font, GlyphAtlas& atlas) {
    TextLayout out = TextLayout::Build(mesh.text, SettingsFor(mesh), font, atlas);
    const float k = UnitScale(mesh);
    // Scaling about the origin keeps the anchor in place; texture coordinates do not depend on it.
    for (GlyphQuad& q : out.quads) q.rect = Rect(q.rect.x * k, q.rect.y * k, q.rect.width * k, q.rect.height * k);
    for (LaidLine& l : out.lines) {
        l.width *= k;
        l.x *= k;
        l.baseline *= k;
    }
    out.size = {out.size.x * k, out.size.y * k};
    out.lineHeight *= k;
    return out;
}

}  // namespace engine::text
