#pragma once
// Lays a text out with a real font: shaped advances, the same line-breaking
// and truncation rules as the UI's measurement (TextGenerator), rich-text
// styles, and glyph quads on a GlyphAtlas. Coordinates: x right, y up, the
// box's top-left corner at (0, 0), so lines run down into negative y.
#include <optional>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/render/TextAnchor.h"

namespace engine::text {

class Font;
class GlyphAtlas;

struct TextLayoutSettings {
    float fontSize = 14;
    float lineSpacing = 1;
    bool richText = true;
    // Where the block of lines sits in the box (with a zero box: around the origin).
    TextAnchor anchor = TextAnchor::UpperLeft;
    // How lines sit in the block; unset = the anchor's column.
    std::optional<TextAlignment> alignment;
    bool wrap = true;      // at extents.x
    bool truncate = true;  // whole lines within extents.y
    Vector2 extents{0, 0};
    Color color = Color::white;
    FontStyle style = FontStyle::Normal;
    // Raster pixels per layout unit (a canvas's scale factor, say).
    float pixelsPerUnit = 1;
};

struct AtlasGlyph;

struct GlyphQuad {
    Rect rect;  // layout units
    // On the atlas page when built; a page that grows later moves it:
    // atlas.Uv(*glyph) is always current.
    Rect uv;
    int page = 0;
    const AtlasGlyph* glyph = nullptr;
    Color color;
    int charIndex = 0;  // code point index in the source text
};

struct LaidLine {
    int start = 0;  // code points, tags and breaks counted
    int count = 0;
    float width = 0;
    float x = 0;         // left edge
    float baseline = 0;  // y of the baseline
    bool visible = true;
};

class TextLayout {
public:
    static TextLayout Build(std::string_view utf8, const TextLayoutSettings& settings, const Font& font,
                            GlyphAtlas& atlas);

    std::vector<GlyphQuad> quads;
    std::vector<LaidLine> lines;
    int characterCount = 0;
    int characterCountVisible = 0;
    // Widest visible line and the visible lines' height.
    Vector2 size{0, 0};
    float lineHeight = 0;
};

}  // namespace engine::text
